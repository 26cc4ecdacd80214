// The profile screen's figures, and the profile editing and password sheets' logic over a
// real state.
#include "LibraryFixture.h"

#include "ProfileEditing.h"
#include "ProfileStats.h"

#include "FakeBackend.h"

#include "platform/clock/Clock.h"
#include "services/BackendRows.h"
#include "services/FirebaseService.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryFile>

using namespace sorvane;
using namespace sorvane::test;

// Tests the profile screen's derived figures, and the profile editor and password-change models,
// against a signed-in app state. The pure ProfileStats helpers and the password rules run without
// a fixture. The fixture tests start a signed-in state and attach a model through setAppState.
// They then drive the model and wait with waitUntil or QSignalSpy, because uploads and password
// changes finish later. ProfileWithBackendTest adds a FakeBackend that is already signed in, so
// the work reaches storage and the password endpoint; its routes can be overridden to fail and
// then cleared.
TEST(ProfileStats, ListenedTime)
{
    // Durations are in seconds and the total is cut down to whole minutes: 1800+1740=3540 s gives
    // 59 min. From 60 minutes on, the text shows whole hours only, so 3600+3540+59=7199 s gives
    // 119 min, which shows "1 hours". For -500 and 100 the expected 0 shows that the sum is
    // floored, not each song, since skipping only the negative song would leave 100 s, which is 1
    // min.
    const struct {
        QList<qint64> durations;
        qint64 minutes;
        QString text;
    } cases[] = {
        {{}, 0, "0 min"},
        {{59}, 0, "0 min"},
        {{1800, 1740}, 59, "59 min"},
        {{3600}, 60, "1 hours"},
        {{3600, 3540, 59}, 119, "1 hours"},
        {{7200}, 120, "2 hours"},
        {{-500, 100}, 0, "0 min"},
    };
    for (const auto &c : cases) {
        QList<Song> songs;
        // Each song's id is its index, so no two songs in a case share an id.
        for (qint64 d : c.durations)
            songs.append(librarySong(QString::number(songs.size()), d));
        EXPECT_EQ(ProfileStats::listenedMinutes(songs), c.minutes);
        EXPECT_EQ(ProfileStats::listenedTimeText(c.minutes), c.text);
    }
}

TEST(ProfileStats, InitialsNumbersAndTitles)
{
    // An empty name falls back to a bullet instead of an empty string.
    EXPECT_EQ(ProfileStats::avatarInitial(""), "\u2022");
    EXPECT_EQ(ProfileStats::avatarInitial("ann lee"), "A");
    EXPECT_EQ(ProfileStats::avatarInitial("\u00e9mile"), "\u00c9");
    // The initial is a whole user-perceived character, uppercased, so the combining accent stays
    // with its base letter.
    EXPECT_EQ(ProfileStats::avatarInitial("e\u0301mile"), "E\u0301");        // one character of two code points
    // A character outside the BMP is kept whole rather than split into one half of its surrogate
    // pair.
    EXPECT_EQ(ProfileStats::avatarInitial("\U0001F3B8 band"), "\U0001F3B8");

    // Indexes start at zero, are shown from one and are padded to two digits; 99 gives "100", so
    // three digits are not cut.
    EXPECT_EQ(ProfileStats::tileNumber(0), "01");
    EXPECT_EQ(ProfileStats::tileNumber(8), "09");
    EXPECT_EQ(ProfileStats::tileNumber(98), "99");
    EXPECT_EQ(ProfileStats::tileNumber(99), "100");

    EXPECT_EQ(ProfileStats::streakTitle(1), "1-day listening streak");

    // The playlist built with the flag set is left out, and the rest keep their stored order.
    const QList<Playlist> stored = {libraryPlaylist("Liked songs", {}, true), libraryPlaylist("one"),
                                    libraryPlaylist("two"), libraryPlaylist("three")};
    const QList<Playlist> shown = ProfileStats::publicPlaylists(stored);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].name, "one");
    EXPECT_EQ(shown[2].name, "three");
}

class ProfileModelsTest : public LibraryFixture {};

TEST_F(ProfileModelsTest, ViewModelFollowsTheState)
{
    AppState &s = startSignedIn("ann@example.com", "ann lee", "ann");
    ProfileViewModel vm;
    vm.setAppState(&s);
    EXPECT_EQ(vm.initial(), "A");
    EXPECT_EQ(vm.handle(), "@ann");
    EXPECT_FALSE(vm.showsStreak());
    EXPECT_EQ(vm.listenedTimeText(), "0 min");
    EXPECT_TRUE(vm.publicPlaylists().isEmpty());

    // The spies show that the view model passes on the state's changes as its own signals.
    QSignalSpy listening(&vm, &ProfileViewModel::listeningChanged);
    QSignalSpy streak(&vm, &ProfileViewModel::streakChanged);
    // Two plays of 1800 s add up to 60 minutes, which crosses into the hours text and starts a
    // one-day streak.
    s.recordPlay(librarySong("a", 1800));
    s.recordPlay(librarySong("b", 1800));
    EXPECT_GE(listening.count(), 1);
    EXPECT_GE(streak.count(), 1);
    EXPECT_EQ(vm.listenedTimeText(), "1 hours");
    EXPECT_TRUE(vm.showsStreak());
    EXPECT_EQ(vm.streakTitle(), "1-day listening streak");

    // Playlists created after the model was attached appear in it in creation order.
    s.createPlaylist("Road");
    s.createPlaylist("Rain");
    ASSERT_EQ(vm.publicPlaylists().size(), 2);
    EXPECT_EQ(vm.publicPlaylists()[1].name, "Rain");

    // With the name and username cleared, the initial falls back to the bullet and the handle is a
    // bare "@".
    UserProfile renamed = s.user();
    renamed.name.clear();
    renamed.username.clear();
    s.setUser(renamed);
    EXPECT_EQ(vm.initial(), "\u2022");
    EXPECT_EQ(vm.handle(), "@");
}

TEST_F(ProfileModelsTest, EditorPrefillsSavesAndShowsRefusals)
{
    // A second account holds "taken.name", so it can collide with Ann's new username.
    addAccount("bo@example.com", "Bo", "taken.name");
    AppState &s = startSignedIn("ann@example.com", "Ann Lee", "ann", "Night walks.");
    EditProfileModel editor;
    editor.setAppState(&s);
    editor.prefill();
    EXPECT_EQ(editor.name(), "Ann Lee");
    EXPECT_EQ(editor.username(), "ann");
    EXPECT_EQ(editor.bio(), "Night walks.");
    EXPECT_EQ(editor.initialLetter(), "A");
    editor.setName("");
    EXPECT_EQ(editor.initialLetter(), "\u2022");

    // An empty name is refused with the username text; the sheet stays open.
    EXPECT_FALSE(editor.save());
    // The empty-name refusal reuses the username wording, and save returns false so the sheet
    // stays open.
    EXPECT_EQ(editor.errorMessage(), "Usernames are 3–24 characters: lowercase letters, numbers, dots, underscores");
    editor.setName("Ann");
    // Mixed case still collides with "taken.name", and after the refusal the stored username is
    // unchanged.
    editor.setUsername("Taken.Name");
    EXPECT_FALSE(editor.save());
    EXPECT_EQ(editor.errorMessage(), "That username is taken");
    EXPECT_EQ(s.user().username, "ann");

    // The username is stored lowercased, so "Ann.L" becomes "ann.l".
    editor.setUsername("Ann.L");
    editor.setBio("Records");
    EXPECT_TRUE(editor.save());
    EXPECT_EQ(s.user().username, "ann.l");
    EXPECT_EQ(s.user().bio, "Records");
    // The message stays until the sheet goes.
    EXPECT_TRUE(editor.hasError());
}

TEST_F(ProfileModelsTest, UnreadablePhotoAndFailedUploadEachSayWhatHappened)
{
    AppState &s = startSignedIn();
    EditProfileModel editor;
    editor.setAppState(&s);

    // The file has an image suffix but holds text, so decoding fails after the upload state has
    // already turned on.
    QTemporaryFile junk(tempRoot() + "/junk-XXXXXX.jpg");
    ASSERT_TRUE(junk.open());
    junk.write("not a picture");
    junk.close();
    editor.pickPhoto(QUrl::fromLocalFile(junk.fileName()));
    EXPECT_TRUE(editor.isUploading());
    ASSERT_TRUE(waitUntil([&] { return !editor.isUploading(); }));
    EXPECT_EQ(editor.errorMessage(), "Couldn't load that image");

    // A real picture, but no backend session to upload it with: the spinner stops, the
    // avatar stays and the sheet says the upload failed, keeping the pick for another try.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = tempRoot() + "/photo.png";
    ASSERT_TRUE(picture.save(path));
    const QString before = s.user().avatarURL;
    QSignalSpy uploading(&editor, &EditProfileModel::isUploadingChanged);
    editor.pickPhoto(QUrl::fromLocalFile(path));
    // Two signals means one change to uploading and one back, so the attempt has finished.
    ASSERT_TRUE(waitUntil([&] { return uploading.count() == 2; }));
    EXPECT_FALSE(editor.isUploading());
    EXPECT_EQ(s.user().avatarURL, before);
    EXPECT_EQ(editor.errorMessage(), "Couldn't upload that photo");
    EXPECT_TRUE(editor.hasUnsentPhoto());
}

// Length is counted in user-perceived characters. Eight emoji are sixteen UTF-16 units and pass,
// while seven accented letters are fourteen code points and fail.
TEST(PasswordRules, ValidOnlyWhenLongEnoughAndEqual)
{
    // Mismatch is reported only when the confirmation is non-empty and differs, so an empty
    // confirmation is invalid without being a mismatch.
    const struct {
        QString password;
        QString confirm;
        bool valid;
        bool mismatch;
    } cases[] = {
        {"abcdefg", "abcdefg", false, false},
        {"abcdefgh", "abcdefgh", true, false},
        {"abcdefgh", "abcdefgH", false, true},
        {"abcdefgh", "", false, false},
        {"abcdefgh ", "abcdefgh", false, true},       // nothing is trimmed
        {"\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5",
         "\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5", true, false},
        {"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301",
         false, false},                                // 14 code points, 7 characters
    };
    for (const auto &c : cases) {
        ChangePasswordModel model;
        model.setPassword(c.password);
        model.setConfirm(c.confirm);
        EXPECT_EQ(model.isValid(), c.valid) << c.password.toStdString() << " / " << c.confirm.toStdString();
        EXPECT_EQ(model.confirmMismatch(), c.mismatch) << c.password.toStdString();
    }
}

// There is no backend session here, so the change reaches the failure path.
TEST_F(ProfileModelsTest, FailedChangeShowsTheBackendTextAndAllowsAnotherTry)
{
    AppState &s = startSignedIn();
    ChangePasswordModel change;
    change.setAppState(&s);
    change.setPassword("new-password");
    change.setConfirm("new-password");
    change.update();
    EXPECT_TRUE(change.isWorking());
    // A second update while the first is running must not start another change.
    change.update();   // one change at a time
    ASSERT_TRUE(waitUntil([&] { return !change.isWorking(); }));
    // The error shows the backend's own text, and the typed password is kept so the user can try
    // again.
    EXPECT_EQ(change.errorMessage(), "Not signed in");
    EXPECT_FALSE(change.done());
    EXPECT_EQ(change.password(), "new-password");
    // A failed change plays no success haptic.
    EXPECT_FALSE(Haptics::recorded().contains(Haptics::Feedback::Success));
}

// With a backend session from this run the sheets' work goes through, also after the sheet
// that started it has closed.
class ProfileWithBackendTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        // If the fake backend cannot install a signed-in session, the ASSERT ends the test before
        // it runs.
        ASSERT_TRUE(backend.installSignedIn("ann@example.com", "old-password"));
    }
    void TearDown() override
    {
        // Signing out stops this test's session from leaking into the next test that uses the
        // shared service.
        FirebaseService::shared().signOut();
        LibraryFixture::TearDown();
    }

    FakeBackend backend;
};

TEST_F(ProfileWithBackendTest, PasswordChangeFinishesAndPlaysItsHapticAfterTheSheetCloses)
{
    AppState &s = startSignedIn();
    {
        ChangePasswordModel change;
        change.setAppState(&s);
        change.setPassword("brand-new-pw");
        change.setConfirm("brand-new-pw");
        QSignalSpy succeeded(&change, &ChangePasswordModel::succeeded);
        change.update();
        // The change goes through the fake HTTP backend, so the wait allows up to 15 seconds.
        ASSERT_TRUE(succeeded.wait(15000));
        EXPECT_TRUE(change.done());
        EXPECT_TRUE(change.isWorking());   // stays until the sheet closes
        EXPECT_FALSE(change.hasError());
    }
    // The model was destroyed at the end of the block, but the new password is already stored on
    // the backend.
    EXPECT_TRUE(backend.passwordIs("ann@example.com", "brand-new-pw"));
    EXPECT_EQ(Haptics::recorded().count(Haptics::Feedback::Success), 1);

    // This model is destroyed right after update, yet the change still completes and plays a
    // second success haptic.
    auto closing = std::make_unique<ChangePasswordModel>();
    closing->setAppState(&s);
    closing->setPassword("another-pw-1");
    closing->setConfirm("another-pw-1");
    closing->update();
    closing.reset();
    ASSERT_TRUE(waitUntil([&] { return backend.passwordIs("ann@example.com", "another-pw-1"); }));
    EXPECT_TRUE(waitUntil([&] { return Haptics::recorded().count(Haptics::Feedback::Success) == 2; }));
}

// Storage down or timing out: the sheet says so and keeps the pick; "Try again" or Save sends
// that same picture once storage answers again.
TEST_F(ProfileWithBackendTest, AFailedUploadIsSaidAndTheSamePickSentAgain)
{
    AppState &s = startSignedIn();
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = tempRoot() + "/photo.png";
    ASSERT_TRUE(picture.save(path));
    // The object name is derived from the account, so both rounds upload to the same storage path.
    const QString object = backend::avatarObjectName("ann@example.com");

    int round = 0;
    for (const char *how : {"retry", "save"}) {
        SCOPED_TRACE(how);
        // Each round's upload gets an address of its own (the stamp counts seconds).
        const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(++round);
        Clock::setNow([now] { return now; });
        EditProfileModel editor;
        editor.setAppState(&s);
        editor.prefill();
        const QString before = s.user().avatarURL;
        // A 503 on the upload route makes storage look down until the override is cleared.
        FakeResponse down = FakeHttpServer::json(R"({"message":"name resolution failed"})", 503);
        backend.http().route("POST", "/storage/v1/object/avatars/" + object, down);
        editor.pickPhoto(QUrl::fromLocalFile(path));
        ASSERT_TRUE(waitUntil([&] { return editor.hasUnsentPhoto(); }));
        EXPECT_FALSE(editor.isUploading());
        EXPECT_EQ(editor.errorMessage(), "Couldn't upload that photo");
        EXPECT_EQ(s.user().avatarURL, before);

        backend.clearOverrides();
        // Clearing the logged requests lets the check below count only the resend.
        backend.http().clearRequests();
        if (QString(how) == "retry")
            editor.retryPhoto();
        else
            EXPECT_TRUE(editor.save());
        // The pending pick is taken up as soon as the retry or save is called, before the upload
        // finishes.
        EXPECT_FALSE(editor.hasUnsentPhoto());
        ASSERT_TRUE(waitUntil([&] { return s.user().avatarURL != before && !editor.isUploading(); }));
        EXPECT_FALSE(editor.hasError()) << "the failure it told of is over";
        // Exactly one request shows the same picture was sent once, not once per attempt.
        EXPECT_EQ(backend.requestsTo("/storage/v1/object/avatars/" + object).size(), 1);
        ASSERT_TRUE(backend.object("avatars", object));
        QImage stored;
        ASSERT_TRUE(stored.loadFromData(backend.object("avatars", object)->bytes));
        // The mask keeps only the high four bits of each channel, so small colour shifts from
        // re-encoding still match.
        EXPECT_EQ(stored.pixelColor(10, 10).rgb() & 0xf0f0f0, QColor(Qt::darkCyan).rgb() & 0xf0f0f0);
    }
    // Resetting the clock gives later tests real time again.
    Clock::reset();
}

TEST_F(ProfileWithBackendTest, PickedPhotoBecomesTheAvatarEvenWhenTheSheetIsClosed)
{
    AppState &s = startSignedIn();
    QImage picture(1200, 800, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = tempRoot() + "/wide.png";
    ASSERT_TRUE(picture.save(path));

    auto editor = std::make_unique<EditProfileModel>();
    editor->setAppState(&s);
    editor->pickPhoto(QUrl::fromLocalFile(path));
    // Destroying the editor right after the pick must not cancel the upload it started.
    editor.reset();   // Cancel right after picking
    ASSERT_TRUE(waitUntil([&] { return !s.user().avatarURL.isEmpty(); }));
    EXPECT_TRUE(s.user().avatarURL.startsWith("http"));
    // The avatar URL carries a "?v=" query, so each upload gets an address of its own.
    EXPECT_TRUE(s.user().avatarURL.contains("?v="));
}
