/*
 * Tests the profile side of AppState: AvatarImage turning a picked picture into an upright,
 * size-capped JPEG, then username setup and editing, password change and avatar upload against a
 * FakeBackend spoken to over HTTP. The ProfileTest fixture builds a fresh AppState on its own
 * account file for every test and records each profile AppState publishes through setMirror. It
 * reads the file back through a second AccountStore to see what was really committed. Backend
 * sign-in goes through the shared FirebaseService, which the fixture signs out in SetUp and
 * TearDown. Failures are produced with backend route overrides, response delays and a SQLite
 * trigger that refuses updates.
 */
#include "state/AppState.h"
#include "state/AvatarImage.h"

#include "platform/endpoints/Endpoints.h"
#include "services/BackendRows.h"
#include "services/FirebaseService.h"

#include "FakeBackend.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// The user-facing texts the operations must return, compared character for character, so any
// change of wording on the AppState side has to be made here as well.
const QString kInvalidUsername =
    QStringLiteral("Usernames are 3–24 characters: lowercase letters, numbers, dots, underscores");
const QString kUsernameTaken = QStringLiteral("That username is taken");
const QString kStoreUnavailable = QStringLiteral("The account database is unavailable");
const QString kWeakPassword = QStringLiteral("Password must be at least 8 characters");
const QString kUnreachable = QStringLiteral("Couldn't reach the server. Check your connection and try again.");

// ---- Pictures ----

QByteArray encoded(const QImage &image, const char *format)
{
    // Encodes into memory rather than to a file, so the bytes can be handed straight to
    // AvatarImage or the backend.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 95 keeps JPEG colour drift small enough for the isRed/isBlue thresholds to hold near
    // the red/blue border.
    EXPECT_TRUE(image.save(&buffer, format, 95));
    return bytes;
}

// Red on the left half, blue on the right.
QImage halves(const QSize &size)
{
    // RGB32 has no alpha, so the PNG and JPEG encodings of the same picture decode to the same
    // colours.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, x < size.width() / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

// A JPEG with an EXIF block that carries only the orientation tag, as cameras write it.
QByteArray withExifOrientation(const QByteArray &jpeg, quint16 orientation)
{
    // The TIFF block that an EXIF APP1 segment carries; the offset and type comments are taken as
    // written and the entry layout is built from them.
    QByteArray tiff = QByteArray::fromHex("4D4D002A00000008"); // big-endian header, IFD0 at 8
    tiff += QByteArray::fromHex("0001");                        // one entry
    tiff += QByteArray::fromHex("011200030000000100");          // orientation, SHORT, count 1
    // The entry's last byte is a placeholder; it is overwritten with the orientation's high byte
    // and the low byte is appended, giving a big-endian value as the header declares.
    tiff[tiff.size() - 1] = char(orientation >> 8);
    tiff += char(orientation & 0xff);
    // The value field of an IFD entry is four bytes wide, so a two-byte value is padded with two
    // zero bytes.
    tiff += QByteArray(2, '\0');                                // value padding
    tiff += QByteArray::fromHex("00000000");                    // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two length bytes. Here the TIFF block is 8+2+9+1+2+4 =
    // 26 bytes, the payload 6+26 = 32, and the length written is 34.
    const int length = int(payload.size()) + 2;
    QByteArray app1 = QByteArray::fromHex("FFE1");
    app1 += char(length >> 8);
    app1 += char(length & 0xff);
    app1 += payload;
    // The segment goes right after the first two bytes (the JPEG start marker), where readers look
    // for EXIF before the image data.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// An empty QImage comes back for bytes that do not decode, which the size checks then catch.
QImage decoded(const QByteArray &bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image;
}

// UserProfile has no equality of its own.
QStringList fields(const UserProfile &p) { return {p.name, p.email, p.username, p.bio, p.avatarURL}; }

// Loose thresholds tolerate JPEG's lossy colours while still telling the two halves apart.
bool isRed(QRgb c) { return qRed(c) > 180 && qBlue(c) < 80; }
bool isBlue(QRgb c) { return qBlue(c) > 180 && qRed(c) < 80; }

} // namespace

// ---- Avatar picture ----------------------------------------------------------------------

TEST(AvatarImageTest, AppliesTheExifOrientation)
{
    // The same plain 40×20 JPEG gets a different orientation tag in each case, so only the tag
    // decides how the result must look.
    const QByteArray plain = encoded(halves({40, 20}), "JPG");
    struct Case {
        quint16 orientation;
        QSize size;
        QPoint red;
        QPoint blue;
    } const cases[] = {
        {1, {40, 20}, {5, 10}, {35, 10}},
        {3, {40, 20}, {35, 10}, {5, 10}}, // turned half round
        {6, {20, 40}, {10, 5}, {10, 35}}, // turned a quarter clockwise: the left edge is on top
        {8, {20, 40}, {10, 35}, {10, 5}}, // a quarter anticlockwise: the left edge is at the bottom
    };
    // Orientation 1 must leave the picture as it is; 3 swaps the halves; 6 and 8 swap width and
    // height to 20×40 and put red on top or at the bottom.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.orientation);
        const auto jpeg = AvatarImage::fromData(withExifOrientation(plain, c.orientation));
        ASSERT_TRUE(jpeg);
        // decoded() lets QImage apply any orientation tag left in the output, so these checks pass
        // only if the pixels themselves are upright.
        const QImage image = decoded(*jpeg);
        EXPECT_EQ(image.size(), c.size);
        EXPECT_TRUE(isRed(image.pixel(c.red)));
        EXPECT_TRUE(isBlue(image.pixel(c.blue)));
    }
}

// The longer side is capped at 512 times the scale and the aspect ratio is kept: a 300×700 JPEG
// becomes 512 tall and 300·512/700 = 219.4, so 219 wide.
TEST(AvatarImageTest, LongerSideBecomesAtMost512PointsAtTheScreenScale)
{
    // The rotated case is 1024×2048 stored but tagged 6, so it is 2048×1024 upright and must come
    // out wide at 512×256. At scale 2 the expected sizes double, and a 100×50 picture comes out
    // 200×100.
    struct Case {
        const char *what;
        QByteArray data;
        double scale;
        QSize expected;
    } const cases[] = {
        {"wide PNG", encoded(halves({2000, 1000}), "PNG"), 1, {512, 256}},
        {"tall JPEG", encoded(halves({300, 700}), "JPG"), 1, {219, 512}},
        {"rotated JPEG, decoded at reduced size", withExifOrientation(encoded(halves({1024, 2048}), "JPG"), 6), 1,
         {512, 256}},
        {"small picture is not enlarged", encoded(halves({100, 50}), "PNG"), 1, {100, 50}},
        {"2x screen", encoded(halves({100, 50}), "PNG"), 2, {200, 100}},
        {"2x screen, large", encoded(halves({2000, 1000}), "PNG"), 2, {1024, 512}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto jpeg = AvatarImage::fromData(c.data, c.scale);
        ASSERT_TRUE(jpeg);
        // Whatever the input format, the output starts with the JPEG start-of-image bytes.
        EXPECT_TRUE(jpeg->startsWith("\xFF\xD8\xFF"));
        // The result is upright: reading it without applying any orientation gives the same.
        QBuffer buffer(const_cast<QByteArray *>(&*jpeg));
        QImageReader raw(&buffer);
        // Reading with auto-transform off ignores any orientation tag, so equal sizes from both
        // reads show that no rotation is left to apply.
        raw.setAutoTransform(false);
        EXPECT_EQ(raw.read().size(), c.expected);
        EXPECT_EQ(decoded(*jpeg).size(), c.expected);
    }
}

TEST(AvatarImageTest, DataThatIsNoPictureGivesNothing)
{
    // The cases are an empty array, plain text, a PNG cut after its first 24 bytes, a bare JPEG
    // start marker and a block of zero bytes; each must give nothing rather than a blank picture.
    const QByteArray png = encoded(halves({64, 64}), "PNG");
    const QByteArray cases[] = {QByteArray(), QByteArray("not a picture at all"), png.left(24),
                                QByteArray("\xFF\xD8\xFF", 3), QByteArray(4096, '\0')};
    for (const QByteArray &data : cases)
        EXPECT_FALSE(AvatarImage::fromData(data)) << data.left(16).toHex().toStdString();
    // fromFile must also fail on a missing path and on a path that names a folder.
    EXPECT_FALSE(AvatarImage::fromFile(tempRoot() + "/missing.png"));
    EXPECT_FALSE(AvatarImage::fromFile(tempRoot())); // a folder
}

// ---- Profile operations ------------------------------------------------------------------

class ProfileTest : public ::testing::Test {
protected:
    // Each test starts from fresh settings, the built-in endpoints and an installed fake backend.
    void SetUp() override
    {
        freshSettings();
        Endpoints::setCurrent(Endpoints::builtIn());
        backend.install();
        // FirebaseService is shared by the whole process, so a session left by an earlier test
        // would otherwise carry over.
        FirebaseService::shared().signOut();
        // A UUID folder gives every test its own account file, so accounts from one test never
        // show up in another.
        storePath = tempRoot() + "/profile-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/accounts.sqlite";
        start(storePath);
    }
    void TearDown() override
    {
        FirebaseService::shared().signOut();
        state.reset();
    }

    // Resetting first destroys the old AppState before a new one opens the given path, so two
    // states never work on one file together.
    void start(const QString &path)
    {
        state.reset();
        state = std::make_unique<AppState>(path);
        // Every profile AppState publishes is appended here; the tests use the count to tell
        // whether a change was published or held back.
        state->setMirror([this](const CloudSnapshot &s) { mirrored.append(s.profile); });
    }

    // With no password the account gets an empty hash and salt, which the tests use for accounts
    // that never log in locally by password.
    AccountRef addAccount(const QString &email, const QString &username = QString(), const QString &password = QString())
    {
        const QString salt = password.isEmpty() ? QString() : Account::makeSalt();
        auto account = std::make_shared<Account>(email, "Listener", username, "",
                                                 password.isEmpty() ? QString() : Account::hashPassword(password, salt),
                                                 salt, std::nullopt, "email", QDateTime::currentDateTimeUtc());
        state->accountStore()->insert(account);
        // The tests treat an empty result from save() as success, here and after
        // breakSaving(false) below.
        EXPECT_FALSE(state->accountStore()->save());
        return account;
    }

    // What completeLogin leaves behind, without the pull.
    void signInLocally(const AccountRef &account)
    {
        // Sets session, user and logged-in flag directly, so no pull from the backend runs.
        state->saveSession(account->email);
        state->setUser(account->profile());
        state->setLoggedIn(true);
        // setUser above publishes a profile; clearing keeps that publish out of what the test then
        // counts.
        mirrored.clear();
    }

    // The backend password may differ from the local account's, as in the salt test, because the
    // backend is only told about the user here.
    void signInBackend(const QString &email, const QString &password)
    {
        backend.addConfirmedUser(email, password);
        std::optional<bool> ok;
        FirebaseService::shared().signIn(email, password, &owner,
                                         [&](const FirebaseService::Result<QString> &r) { ok = r.ok(); });
        // A failed or missing sign-in stops the test at this point instead of letting later checks
        // fail confusingly.
        ASSERT_TRUE(waitUntil([&] { return ok.has_value(); }));
        ASSERT_TRUE(*ok);
    }

    void logOut()
    {
        // Forgets the stored session, ends the backend session and clears the profile, which is
        // what the late-answer tests rely on to count as signed out.
        state->forgetSession();
        FirebaseService::shared().signOut();
        state->setUser(UserProfile());
        state->setLoggedIn(false);
    }

    // The account as the file holds it.
    std::optional<Account> onDisk(const QString &email) const
    {
        // Opens a second store on the same file, so the answer reflects what was committed, not
        // the in-memory Account objects the test holds.
        const auto store = AccountStore::open(storePath);
        const AccountRef account = store ? store->fetchByEmail(email) : nullptr;
        return account ? std::optional<Account>(*account) : std::nullopt;
    }

    // Another connection to the account file makes every later write fail.
    void breakSaving(bool broken)
    {
        // A named connection keeps this handle apart from the one AccountStore uses.
        const QString name = "profile-test-saboteur";
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(storePath);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // The trigger fires only on UPDATE, so inserting new accounts still works; its message
            // is what the failed-save test expects to find in the error.
            const bool done = broken ? q.exec("CREATE TRIGGER refuse_writes BEFORE UPDATE ON accounts "
                                              "BEGIN SELECT RAISE(ABORT, 'disk is full'); END")
                                     : q.exec("DROP TRIGGER refuse_writes");
            ASSERT_TRUE(done);
            // The QSqlDatabase handle is closed and goes out of scope before removeDatabase, as Qt
            // requires for a named connection.
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    ProfileResult changePassword(const QString &password)
    {
        std::optional<ProfileResult> out;
        state->changePassword(password, &owner, [&](const ProfileResult &r) { out = r; });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        // If no answer arrives, a Backend error with a marker text is returned so the test fails
        // with something readable.
        return out.value_or(ProfileError::withMessage(ProfileError::Kind::Backend, "(no answer)"));
    }

    std::optional<bool> uploadAvatar(const QByteArray &jpeg)
    {
        std::optional<bool> out;
        state->uploadAvatar(jpeg, &owner, [&](bool stored) { out = stored; });
        // The wait is not asserted here: on a timeout nullopt comes back, which then fails the
        // caller's comparison with true or false.
        waitUntil([&] { return out.has_value(); });
        return out;
    }

    std::optional<AvatarPictureOutcome> uploadImage(const QByteArray &data)
    {
        std::optional<AvatarPictureOutcome> out;
        state->uploadAvatarImage(data, &owner, [&](AvatarPictureOutcome o) { out = o; });
        waitUntil([&] { return out.has_value(); });
        return out;
    }

    QList<RecordedRequest> avatarUploads() const
    {
        // Only POSTs under the storage prefix count as avatar uploads; token and auth calls are
        // left out.
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : backend.requests())
            if (r.method == "POST" && r.path.startsWith("/storage/v1/"))
                out.append(r);
        return out;
    }

    FakeBackend backend;
    QString storePath;
    std::unique_ptr<AppState> state;
    QList<UserProfile> mirrored;
    QObject owner;
};

TEST_F(ProfileTest, SetUpCleansAndChecksTheUsernameBeforeAnythingChanges)
{
    // Bob holds "bobby", so the taken-username cases have something to collide with.
    addAccount("bob@x.com", "bobby");
    const AccountRef ann = addAccount("ann@x.com");
    signInLocally(ann);
    ASSERT_TRUE(state->needsProfileSetup());

    struct Case {
        const char *username;
        QString error;
    } const failing[] = {
        {"ab", kInvalidUsername},
        {"has space", kInvalidUsername},
        {"dash-no", kInvalidUsername},
        {"   ", kInvalidUsername},
        {"bobby", kUsernameTaken},
        {"  BOBBY ", kUsernameTaken}, // lower-cased before the look-up
    };
    // Each rejected attempt must leave Ann's account untouched and publish nothing, which is
    // checked once after the loop.
    for (const Case &c : failing) {
        SCOPED_TRACE(c.username);
        const ProfileResult r = state->completeProfile(c.username, "bio");
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.error);
    }
    EXPECT_EQ(ann->username, "");
    EXPECT_EQ(ann->bio, "");
    EXPECT_TRUE(state->needsProfileSetup());
    EXPECT_TRUE(mirrored.isEmpty());

    // After trimming, the username is "Ann.Lee_" plus 20 X, 28 characters; cut to 24 it keeps 16
    // X, then it is lower-cased. The bio is trimmed and then cut to 300.
    const ProfileResult r = state->completeProfile("  Ann.Lee_" + QString(20, 'X') + " ", "  " + QString(400, 'b'));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    const QString expected = "ann.lee_" + QString(16, 'x'); // cut to 24, then lower-cased
    EXPECT_EQ(state->user().username, expected);
    EXPECT_EQ(state->user().bio, QString(300, 'b'));
    EXPECT_FALSE(state->needsProfileSetup());
    // One successful setup publishes exactly one profile.
    ASSERT_EQ(mirrored.size(), 1);
    EXPECT_EQ(mirrored.last().username, expected);
    const auto stored = onDisk("ann@x.com");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->username, expected);
    EXPECT_EQ(stored->bio, QString(300, 'b'));
}

TEST_F(ProfileTest, KeepingOnesOwnUsernameIsAllowed)
{
    const AccountRef ann = addAccount("ann@x.com", "ann");
    signInLocally(ann);
    // "ANN" lower-cases to Ann's own username, so it must not count as taken.
    EXPECT_TRUE(state->completeProfile("ANN", "new bio").ok());
    EXPECT_TRUE(state->updateProfile("Ann Lee", "ann", "other bio").ok());
    EXPECT_EQ(state->user().name, "Ann Lee");
    EXPECT_EQ(state->user().bio, "other bio");
}

TEST_F(ProfileTest, EditChecksUsernameThenTakenThenName)
{
    // The failing cases check the order of the checks: the username's form, then whether it is
    // taken, then the name, each giving the text listed.
    addAccount("bob@x.com", "bobby");
    const AccountRef ann = addAccount("ann@x.com", "ann");
    signInLocally(ann);

    struct Case {
        const char *what;
        QString name;
        QString username;
        QString error;
    } const failing[] = {
        {"empty name", "", "ann", kInvalidUsername},
        {"name of spaces and controls", "  \a \t ", "ann", kInvalidUsername},
        {"taken comes before the empty name", "", "bobby", kUsernameTaken},
        {"bad username", "Ann", "a", kInvalidUsername},
    };
    // updateProfile's result is compared by its error text only; every case here must fail.
    for (const Case &c : failing) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(state->updateProfile(c.name, c.username, "bio").error(), c.error);
    }
    EXPECT_EQ(ann->name, "Listener");
    EXPECT_EQ(ann->username, "ann");
    EXPECT_TRUE(mirrored.isEmpty());

    // The name loses its leading space and is cut to 60; the username is lower-cased; the bio is
    // cut to 300.
    ASSERT_TRUE(state->updateProfile(" " + QString(70, 'N'), "Ann_2", QString(400, 'b')).ok());
    EXPECT_EQ(state->user().name, QString(60, 'N'));
    EXPECT_EQ(state->user().username, "ann_2");
    EXPECT_EQ(state->user().bio, QString(300, 'b'));
    EXPECT_EQ(state->user().email, "ann@x.com");
    ASSERT_EQ(mirrored.size(), 1);
    // The published profile, the in-memory user and the stored account must all agree field by
    // field.
    EXPECT_EQ(fields(mirrored.last()), fields(state->user()));
    const auto stored = onDisk("ann@x.com");
    ASSERT_TRUE(stored);
    EXPECT_EQ(fields(stored->profile()), fields(state->user()));
    // The old handle is free again.
    EXPECT_FALSE(state->accountStore()->fetchByUsername("ann"));
}

TEST_F(ProfileTest, WithoutStoreOrLocalAccountTheDatabaseIsUnavailable)
{
    // Signed out.
    addAccount("ann@x.com", "ann");
    // Signed out, there is no account to change even though one exists in the store.
    EXPECT_EQ(state->completeProfile("anna", "").error(), kStoreUnavailable);
    EXPECT_EQ(state->updateProfile("Ann", "anna", "").error(), kStoreUnavailable);

    // Signed in as somebody this device has no record of.
    UserProfile stranger;
    stranger.email = "who@x.com";
    // A signed-in user with no matching local account is refused the same way as a missing store.
    state->setUser(stranger);
    state->setLoggedIn(true);
    EXPECT_EQ(state->completeProfile("anna", "").error(), kStoreUnavailable);

    // No store at all: its path is a folder.
    start(tempRoot());
    // Opening the store on a folder fails, and AppState then has no store at all.
    ASSERT_EQ(state->accountStore(), nullptr);
    UserProfile ann;
    ann.email = "ann@x.com";
    state->setUser(ann);
    state->setLoggedIn(true);
    EXPECT_EQ(state->completeProfile("anna", "").error(), kStoreUnavailable);
    EXPECT_EQ(state->updateProfile("Ann", "anna", "").error(), kStoreUnavailable);
    EXPECT_EQ(state->user().username, "");
}

// A failed save is reported and leaves nothing behind that a later save could write.
TEST_F(ProfileTest, FailedSaveIsPassedOnAndUndone)
{
    const AccountRef ann = addAccount("ann@x.com", "ann");
    signInLocally(ann);
    const UserProfile before = state->user();
    // From here every UPDATE on the accounts table aborts.
    breakSaving(true);

    // Both operations go through the same save path, and each must report SaveFailed with the
    // database's own message.
    const std::function<ProfileResult()> attempts[] = {
        [&] { return state->completeProfile("anna", "bio"); },
        [&] { return state->updateProfile("Anna", "anna", "bio"); },
    };
    for (const auto &attempt : attempts) {
        const ProfileResult r = attempt();
        ASSERT_TRUE(r.failure);
        EXPECT_EQ(r.failure->kind, ProfileError::Kind::SaveFailed);
        EXPECT_TRUE(r.error().contains("disk is full")) << r.error().toStdString();
    }
    EXPECT_EQ(fields(state->user()), fields(before));
    EXPECT_TRUE(mirrored.isEmpty());
    // The shared Account object is rolled back too, not only the published user.
    EXPECT_EQ(fields(ann->profile()), fields(before));

    breakSaving(false);
    // Once writes work again, a plain save must not write the refused change after all.
    ASSERT_FALSE(state->accountStore()->save());
    EXPECT_EQ(onDisk("ann@x.com")->username, "ann");
    EXPECT_FALSE(state->accountStore()->fetchByUsername("anna"));
}

// ---- Password ----

TEST_F(ProfileTest, PasswordChangeFailuresLeaveTheLocalHashAlone)
{
    // The account has a real local password, so its salt and hash can be checked after every
    // failure.
    const AccountRef ann = addAccount("ann@x.com", "ann", "oldpass12");
    signInLocally(ann);
    const QString salt = ann->salt;
    const QString hash = ann->passwordHash;

    struct Case {
        const char *what;
        std::function<void()> arrange;
        QString password;
        QString error; // empty: any non-empty text
        bool reachesBackend;
    } const cases[] = {
        {"seven characters", [] {}, "1234567", kWeakPassword, false},
        {"no backend session (local or Apple sign-in)", [] {}, "newpass123", "Not signed in", false},
        {"backend refuses", [&] { signInBackend("ann@x.com", "newpass123"); }, "newpass123",
         "New password must be different from the current one", true},
        {"backend refuses in its own words",
         [&] {
             backend.http().route("PUT", "/auth/v1/user", FakeHttpServer::json(
                 R"({"code":422,"error_code":"something_new","msg":"Password is known to be weak"})", 422));
         },
         "newpass123", "Couldn't change the password. Try again.", true},
        {"session expired and cannot be renewed",
         [&] {
             backend.expireAccessTokens();
             backend.http().route("POST", "/auth/v1/token", FakeHttpServer::json(
                 R"({"code":400,"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})", 400));
         },
         "newpass123", "Not signed in", true},
        {"session revoked, then the backend down while renewing",
         [&] {
             signInBackend("ann@x.com", "oldpass12");
             backend.revokeSessions();
             backend.http().route("POST", "/auth/v1/token", FakeHttpServer::json(R"({"message":"name resolution failed"})", 503));
         },
         "newpass123", kUnreachable, true},
        {"gateway without its backend",
         [&] {
             signInBackend("ann@x.com", "oldpass12");
             backend.http().route("PUT", "/auth/v1/user", FakeHttpServer::json(R"({"message":"name resolution failed"})", 503));
         },
         "newpass456", kUnreachable, true},
        {"backend unreachable",
         [&] {
             FakeResponse drop;
             drop.dropConnection = true;
             backend.http().route("PUT", "/auth/v1/user", drop);
         },
         "newpass456", kUnreachable, true},
    };
    // The cases run in order and build on each other: the third signs in to the backend, the fifth
    // ends that session with a refused renewal, the sixth signs in again, and the last two reuse
    // the session left before them.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Overrides from the previous case are dropped before this case arranges its own.
        backend.clearOverrides();
        c.arrange();
        backend.http().clearRequests();
        const ProfileResult r = changePassword(c.password);
        ASSERT_FALSE(r.ok());
        if (c.error.isEmpty())
            EXPECT_FALSE(r.error().isEmpty());
        else
            EXPECT_EQ(r.error(), c.error);
        // Whether the password request was sent at all is checked: the weak password and the
        // missing session must be refused before anything reaches the backend.
        EXPECT_EQ(backend.requestsTo("/auth/v1/user").isEmpty(), !c.reachesBackend);
        // Salt and hash of the local account must be the ones from before every failure.
        EXPECT_EQ(ann->salt, salt);
        EXPECT_EQ(ann->passwordHash, hash);
    }
    EXPECT_TRUE(mirrored.isEmpty());
}

TEST_F(ProfileTest, PasswordChangeGivesTheAccountANewSalt)
{
    // The local hash was made with the password about to be set: only the salt tells.
    const AccountRef ann = addAccount("ann@x.com", "ann", "newpass123");
    // Signed in locally with the password about to be set, but on the backend with the old one, so
    // the backend accepts the change.
    signInLocally(ann);
    signInBackend("ann@x.com", "oldpass12");
    const QString oldHash = ann->passwordHash;
    const QString oldSalt = ann->salt;

    const ProfileResult r = changePassword("newpass123");
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_TRUE(backend.passwordIs("ann@x.com", "newpass123"));
    // The same password under a new salt gives a different hash, which is how this test sees that
    // the local account was rewritten.
    EXPECT_NE(ann->salt, oldSalt);
    EXPECT_NE(ann->passwordHash, oldHash);
    // The new hash must match the new password under the new salt.
    EXPECT_EQ(ann->passwordHash, Account::hashPassword("newpass123", ann->salt));
    const auto stored = onDisk("ann@x.com");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->salt, ann->salt);
    EXPECT_EQ(stored->passwordHash, ann->passwordHash);
    // Salt and hash are not part of the published profile, so nothing is mirrored.
    EXPECT_TRUE(mirrored.isEmpty()); // no published value changed

    // Eight emoji are eight characters.
    EXPECT_TRUE(changePassword(QString::fromUtf8("😀😀😀😀😀😀😀😀")).ok());
}

// An hour after sign-in the access token is stale, or the server revoked it before its time:
// both calls renew the session the way the table calls do, whether the expiry is known
// beforehand or only the backend's refusal tells (the auth service's 403 "bad_jwt", the
// storage service's 400 "InvalidJWT", or a 401 from either).
TEST_F(ProfileTest, PasswordChangeAndAvatarUploadRenewARefusedSession)
{
    const QByteArray jpeg = encoded(halves({64, 64}), "JPG");
    struct Case {
        const char *what;
        double lifetime;
        std::function<void()> refuse;   // empty: the expiry is known, nothing is refused
        int authStatus = 403;
        int storageStatus = 400;
    } const cases[] = {
        {"expiry known", 30, {}}, // counts as expired 60 s early, so at once
        {"expired, as the backend says", 3600, [&] { backend.expireAccessTokens(); }},
        {"revoked on the server", 3600, [&] { backend.revokeSessions(); }},
        {"revoked, refused with 401s", 3600, [&] { backend.revokeSessions(); }, 401, 401},
        {"revoked, storage refuses with 403", 3600, [&] { backend.revokeSessions(); }, 403, 403},
    };
    int round = 0;
    // Each round uses a new email and username so accounts and avatar objects from earlier rounds
    // do not interfere.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString email = QStringLiteral("ann%1@x.com").arg(++round);
        const AccountRef ann = addAccount(email, "ann" + QString::number(round), "oldpass12");
        signInLocally(ann);
        backend.setTokenLifetime(c.lifetime);
        // The statuses the fake backend uses when refusing a token, on the auth and storage
        // services.
        backend.setRefusedTokenStatuses(c.authStatus, c.storageStatus);
        signInBackend(email, "oldpass12");
        backend.http().clearRequests();

        // The refusal is set up before each call, because the renewal for the first call gives a
        // fresh token that would otherwise be accepted by the second.
        if (c.refuse)
            c.refuse();
        const ProfileResult r = changePassword("newpass123");
        EXPECT_TRUE(r.ok()) << r.error().toStdString();
        EXPECT_TRUE(backend.passwordIs(email, "newpass123"));
        EXPECT_EQ(ann->passwordHash, Account::hashPassword("newpass123", ann->salt));

        if (c.refuse)
            c.refuse();
        EXPECT_EQ(uploadAvatar(jpeg), true);
        EXPECT_TRUE(backend.object("avatars", backend::avatarObjectName(email)));

        // Each call renews exactly once. With a known expiry the request goes out once after
        // renewing; a refused token is sent, renewed, then sent again, making two.
        EXPECT_EQ(backend.requestsTo("/auth/v1/token").size(), 2) << "one refresh for each call";
        EXPECT_EQ(backend.requestsTo("/auth/v1/user").size(), c.refuse ? 2 : 1);
        EXPECT_EQ(avatarUploads().size(), c.refuse ? 2 : 1);
        // Logging out between rounds leaves the next round's backend sign-in starting from no
        // session.
        logOut();
    }
    backend.setTokenLifetime(3600);
}

// The backend refuses the token and then its renewal (a sign-out everywhere, a deleted
// session): the backend session ends, the listener stays signed in on this device, and the
// calls say so in the app's words.
TEST_F(ProfileTest, APasswordChangeOrAvatarWhoseRenewalIsRefusedEndsTheBackendSession)
{
    const QByteArray jpeg = encoded(halves({64, 64}), "JPG");
    const AccountRef ann = addAccount("ann@x.com", "ann", "oldpass12");
    signInLocally(ann);
    const QString hash = ann->passwordHash;
    FirebaseService &service = FirebaseService::shared();

    signInBackend("ann@x.com", "oldpass12");
    // The argument makes the backend also refuse the renewal, not just the current token.
    backend.revokeSessions(true);
    const ProfileResult r = changePassword("newpass123");
    // The backend session is dropped entirely, but the local sign-in and the local hash stay as
    // they were.
    EXPECT_EQ(r.error(), "Not signed in");
    EXPECT_FALSE(service.hasAccessToken());
    EXPECT_FALSE(service.hasRefreshToken());
    EXPECT_TRUE(state->isLoggedIn());
    EXPECT_EQ(ann->passwordHash, hash);
    EXPECT_TRUE(backend.passwordIs("ann@x.com", "oldpass12"));

    signInBackend("ann@x.com", "oldpass12");
    backend.revokeSessions(true);
    backend.http().clearRequests();
    // The upload is sent once, refused, renewal is tried once and refused, and it is not sent
    // again.
    EXPECT_EQ(uploadAvatar(jpeg), false);
    EXPECT_FALSE(service.hasAccessToken());
    EXPECT_EQ(avatarUploads().size(), 1) << "not sent again without a session";
    EXPECT_EQ(backend.requestsTo("/auth/v1/token").size(), 1);
    EXPECT_TRUE(state->user().avatarURL.isEmpty());
}

// A late answer must not touch whoever is signed in by then.
TEST_F(ProfileTest, LatePasswordAnswerIsDropped)
{
    // The cases change who is signed in while the backend's answer is delayed: log-out, log-out
    // then Bob, or switching the profile to Bob's while the backend session stays.
    struct Case {
        const char *what;
        std::function<void()> change;
    } const cases[] = {
        {"log-out", [this] { logOut(); }},
        {"log-out, then another account",
         [this] {
             logOut();
             signInLocally(state->accountStore()->fetchByEmail("bob@x.com"));
         }},
        {"another profile while the backend session stays",
         [this] { state->setUser(state->accountStore()->fetchByEmail("bob@x.com")->profile()); }},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString email = QStringLiteral("ann%1@x.com").arg(++round);
        const AccountRef ann = addAccount(email, "ann" + QString::number(round), "oldpass12");
        // Bob is added in the first round only and reused afterwards.
        if (!state->accountStore()->fetchByEmail("bob@x.com"))
            addAccount("bob@x.com", "bobby", "bobpass12");
        const AccountRef bob = state->accountStore()->fetchByEmail("bob@x.com");
        const Account annBefore = *ann;
        const Account bobBefore = *bob;
        signInLocally(ann);
        signInBackend(email, "oldpass12");

        // The 300 ms delay holds the answer back after the backend has applied the new password,
        // so the change can happen in between.
        backend.setDelay("/auth/v1/user", 300);
        bool called = false;
        state->changePassword("newpass123", &owner, [&](const ProfileResult &) { called = true; });
        // Waiting until the backend holds the new password shows the request was processed before
        // the switch.
        ASSERT_TRUE(waitUntil([&] { return backend.passwordIs(email, "newpass123"); }));
        c.change();
        // 600 ms is longer than the delay, so the late answer has surely arrived by the time the
        // checks run.
        QTest::qWait(600);
        backend.clearDelays();

        EXPECT_FALSE(called);
        // Neither account may take the new salt and hash, although the backend password did
        // change.
        EXPECT_TRUE(ann->sameValues(annBefore));
        EXPECT_TRUE(bob->sameValues(bobBefore));
        logOut();
    }
}

// ---- Avatar ----

TEST_F(ProfileTest, AvatarUploadStoresTheAddressInProfileAndAccount)
{
    const AccountRef ann = addAccount("ann@x.com", "ann");
    signInLocally(ann);
    signInBackend("ann@x.com", "secret12");
    const QByteArray jpeg = encoded(halves({64, 64}), "JPG");

    ASSERT_EQ(uploadAvatar(jpeg), true);
    // The object name is derived from the email; the URL must point at the public avatars path
    // with a "?v=" suffix.
    const QString object = backend::avatarObjectName("ann@x.com");
    const QString prefix = backend.baseUrl() + "/storage/v1/object/public/avatars/" + object + "?v=";
    EXPECT_TRUE(state->user().avatarURL.startsWith(prefix)) << state->user().avatarURL.toStdString();
    // The address reaches the in-memory account, the account file and the single published
    // profile.
    EXPECT_EQ(ann->avatarURL, state->user().avatarURL);
    EXPECT_EQ(onDisk("ann@x.com")->avatarURL, state->user().avatarURL);
    ASSERT_EQ(mirrored.size(), 1);
    EXPECT_EQ(mirrored.last().avatarURL, state->user().avatarURL);
    const auto stored = backend.object("avatars", object);
    ASSERT_TRUE(stored);
    // The stored bytes are the JPEG as given, with an image/jpeg content type.
    EXPECT_EQ(stored->bytes, jpeg);
    EXPECT_EQ(stored->contentType, "image/jpeg");
}

TEST_F(ProfileTest, FailedAvatarUploadAnswersFalseAndChangesNothing)
{
    const AccountRef ann = addAccount("ann@x.com", "ann");
    // An existing address lets the test see that no failure overwrites or clears it.
    ann->avatarURL = "https://example.com/old.jpg";
    ASSERT_FALSE(state->accountStore()->save());
    const QByteArray jpeg = encoded(halves({64, 64}), "JPG");

    struct Case {
        const char *what;
        std::function<void()> arrange;
        QByteArray bytes;
        bool sends;
    } const cases[] = {
        {"signed out", [] {}, jpeg, false},
        {"no backend session", [&] { signInLocally(ann); }, jpeg, false},
        {"not a JPEG", [&] { signInBackend("ann@x.com", "secret12"); }, "GIF89a...", false},
        {"session expired and cannot be renewed",
         [&] {
             backend.expireAccessTokens();
             backend.http().route("POST", "/auth/v1/token", FakeHttpServer::json(
                 R"({"code":400,"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})", 400));
         },
         jpeg, true},
        // The session ended with its refused renewal: a new one for the storage cases.
        {"storage refuses",
         [&] {
             // The previous case's refused renewal must have ended the session, which is why this
             // case signs in again.
             ASSERT_FALSE(FirebaseService::shared().hasAccessToken());
             backend.clearOverrides();
             signInBackend("ann@x.com", "secret12");
             backend.http().routePrefix("POST", "/storage/v1/", [](const RecordedRequest &) {
                 return FakeHttpServer::json(R"({"statusCode":"500","error":"boom","message":"boom"})", 500);
             });
         },
         jpeg, true},
        {"storage unreachable",
         [&] {
             backend.http().routePrefix("POST", "/storage/v1/", [](const RecordedRequest &) {
                 FakeResponse drop;
                 drop.dropConnection = true;
                 return drop;
             });
         },
         jpeg, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const UserProfile before = state->user();
        mirrored.clear();
        backend.http().clearRequests();
        EXPECT_EQ(uploadAvatar(c.bytes), false);
        // Only the last three cases get as far as sending; the first three are refused before any
        // storage request.
        EXPECT_EQ(avatarUploads().isEmpty(), !c.sends);
        EXPECT_EQ(fields(state->user()), fields(before));
        EXPECT_EQ(ann->avatarURL, "https://example.com/old.jpg");
        EXPECT_TRUE(mirrored.isEmpty());
    }
}

TEST_F(ProfileTest, LateAvatarIsNotGivenToTheNextListener)
{
    // Bob is shared by both rounds; his avatar must stay empty in both.
    const AccountRef bob = addAccount("bob@x.com", "bobby");
    struct Case {
        const char *what;
        std::function<void()> change;
    } const cases[] = {
        {"log-out, then another account",
         [&] {
             logOut();
             signInLocally(bob);
         }},
        {"another profile while the backend session stays", [&] { state->setUser(bob->profile()); }},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString email = QStringLiteral("ann%1@x.com").arg(++round);
        const AccountRef ann = addAccount(email, "ann" + QString::number(round));
        signInLocally(ann);
        signInBackend(email, "secret12");

        // Delaying storage answers lets the object be stored on the backend while AppState still
        // waits for the reply.
        backend.setDelay("/storage/v1/", 300);
        bool called = false;
        state->uploadAvatar(encoded(halves({64, 64}), "JPG"), &owner, [&](bool) { called = true; });
        ASSERT_TRUE(waitUntil([&] { return backend.object("avatars", backend::avatarObjectName(email)).has_value(); }));
        c.change();
        // The change itself may publish Bob's profile; clearing after it leaves only what the late
        // answer might publish.
        mirrored.clear();
        QTest::qWait(600);
        backend.clearDelays();

        EXPECT_FALSE(called);
        // The late answer sets no address on whoever is signed in now, on Ann's account or on
        // Bob's.
        EXPECT_EQ(state->user().avatarURL, "");
        EXPECT_EQ(ann->avatarURL, "");
        EXPECT_EQ(bob->avatarURL, "");
        EXPECT_TRUE(mirrored.isEmpty());
        logOut();
    }
}

// Closing the editor neither stops the upload nor calls into it afterwards.
TEST_F(ProfileTest, AvatarOutlivesTheScreenThatAskedForIt)
{
    const AccountRef ann = addAccount("ann@x.com", "ann");
    signInLocally(ann);
    signInBackend("ann@x.com", "secret12");

    bool called = false;
    // The QObject passed as owner stands in for the editor sheet; destroying it must cancel only
    // the callback.
    auto sheet = std::make_unique<QObject>();
    state->uploadAvatarImage(encoded(halves({1200, 600}), "PNG"), sheet.get(),
                             [&](AvatarPictureOutcome) { called = true; });
    sheet.reset();
    // The upload still finishes and sets the address after its owner is gone.
    ASSERT_TRUE(waitUntil([&] { return !state->user().avatarURL.isEmpty(); }));
    QTest::qWait(50);
    EXPECT_FALSE(called);
    EXPECT_EQ(ann->avatarURL, state->user().avatarURL);
    const auto stored = backend.object("avatars", backend::avatarObjectName("ann@x.com"));
    ASSERT_TRUE(stored);
    // A 1200×600 PNG is converted before upload and lands as a 512×256 JPEG.
    EXPECT_EQ(decoded(stored->bytes).size(), QSize(512, 256));
}

TEST_F(ProfileTest, PickedPictureOutcomes)
{
    const AccountRef ann = addAccount("ann@x.com", "ann");
    signInLocally(ann);
    const QByteArray png = encoded(halves({300, 200}), "PNG");

    // Unreadable data is reported as Unreadable even without a backend session; a good picture
    // without a session is NotStored and nothing is sent.
    EXPECT_EQ(uploadImage("definitely not a picture"), AvatarPictureOutcome::Unreadable);
    EXPECT_EQ(uploadImage(png), AvatarPictureOutcome::NotStored); // no backend session
    EXPECT_TRUE(avatarUploads().isEmpty());
    EXPECT_EQ(state->user().avatarURL, "");

    signInBackend("ann@x.com", "secret12");
    // An empty array is Unreadable and sends nothing, even with a session.
    EXPECT_EQ(uploadImage(QByteArray()), AvatarPictureOutcome::Unreadable);
    EXPECT_TRUE(avatarUploads().isEmpty());
    EXPECT_EQ(uploadImage(png), AvatarPictureOutcome::Stored);
    EXPECT_FALSE(state->user().avatarURL.isEmpty());

    // Signed out while the picture was being made: nothing is sent for anybody.
    backend.http().clearRequests();
    bool called = false;
    // Log-out follows right after the call, while the picture is still being prepared, so neither
    // the callback nor any upload may follow.
    state->uploadAvatarImage(png, &owner, [&](AvatarPictureOutcome) { called = true; });
    logOut();
    QTest::qWait(300);
    EXPECT_FALSE(called);
    EXPECT_TRUE(avatarUploads().isEmpty());
}

TEST_F(ProfileTest, UpdateAvatarTakesOnlyWebAddressesWhileSignedIn)
{
    const AccountRef ann = addAccount("ann@x.com", "ann");
    // Signed out, updateAvatar changes neither the empty user nor the stored account.
    state->updateAvatar("https://example.com/a.jpg"); // signed out: no profile to change
    EXPECT_TRUE(state->user().isEmpty());
    EXPECT_EQ(ann->avatarURL, "");

    signInLocally(ann);
    // A file URL, a script URL, a scheme with no host and plain text are all refused, and nothing
    // is published.
    for (const QString bad : {"file:///etc/passwd", "javascript:alert(1)", "https://", "not a url"})
        state->updateAvatar(bad);
    EXPECT_EQ(state->user().avatarURL, "");
    EXPECT_TRUE(mirrored.isEmpty());

    // A web address with a query string is taken as it is, stored and published once.
    state->updateAvatar("https://example.com/a.jpg?v=1");
    EXPECT_EQ(state->user().avatarURL, "https://example.com/a.jpg?v=1");
    EXPECT_EQ(onDisk("ann@x.com")->avatarURL, "https://example.com/a.jpg?v=1");
    EXPECT_EQ(mirrored.size(), 1);
    // An empty string clears the address.
    state->updateAvatar("");
    EXPECT_EQ(state->user().avatarURL, "");
}

// ---- From QML ----

TEST_F(ProfileTest, ScreensCallTheOperationsFromQml)
{
    const AccountRef ann = addAccount("ann@x.com");
    signInLocally(ann);
    signInBackend("ann@x.com", "secret12");
    const QString picture = tempRoot() + "/picked.png";
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encoded(halves({100, 100}), "PNG"));
    }
    const QString junk = tempRoot() + "/picked.txt";
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text");
    }

    QQmlEngine engine;
    // The state is exposed as a context property so the QML functions below call it as a screen
    // would.
    engine.rootContext()->setContextProperty("appState", state.get());
    QQmlComponent component(&engine);
    // completeProfile returns an object with ok and error; changePassword's callback gets an error
    // text that is empty on success; uploadAvatarImage's gets a stored flag and an error text.
    component.setData(R"(
import QtQml
QtObject {
    id: sheet
    property string setupError: "unset"
    property string passwordError: "unset"
    property var picked: []
    function setUp(name) { const r = appState.completeProfile(name, "hi"); setupError = r.ok ? "" : r.error }
    function changePassword(p) { appState.changePassword(p, sheet, function(error) { passwordError = error }) }
    function pick(url) { appState.uploadAvatarImage(url, sheet, function(stored, error) { picked = [stored, error] }) }
}
)",
                      QUrl());
    std::unique_ptr<QObject> sheet(component.create());
    ASSERT_TRUE(sheet) << component.errorString().toStdString();
    // Functions declared in QML take their arguments as QVariant, hence Q_ARG(QVariant) for every
    // call.
    const auto call = [&](const char *method, const QVariant &argument) {
        ASSERT_TRUE(QMetaObject::invokeMethod(sheet.get(), method, Q_ARG(QVariant, argument)));
    };

    // "x" is shorter than three characters and is refused; "Ann" is accepted and lower-cased.
    call("setUp", "x");
    EXPECT_EQ(sheet->property("setupError").toString(), kInvalidUsername);
    call("setUp", "Ann");
    EXPECT_EQ(sheet->property("setupError").toString(), "");
    EXPECT_EQ(state->user().username, "ann");

    call("changePassword", "short");
    ASSERT_TRUE(waitUntil([&] { return sheet->property("passwordError").toString() != "unset"; }));
    EXPECT_EQ(sheet->property("passwordError").toString(), kWeakPassword);
    // The property is reset to its marker before each asynchronous call, so the wait sees only the
    // new answer.
    sheet->setProperty("passwordError", "unset");
    call("changePassword", "newpass123");
    ASSERT_TRUE(waitUntil([&] { return sheet->property("passwordError").toString() != "unset"; }));
    EXPECT_EQ(sheet->property("passwordError").toString(), "");

    const auto picked = [&] { return sheet->property("picked").toList(); };
    // A file that is not a picture and a remote URL both fail with the same load message, and
    // neither is uploaded.
    call("pick", QUrl::fromLocalFile(junk));
    ASSERT_TRUE(waitUntil([&] { return picked().size() == 2; }));
    EXPECT_EQ(picked(), (QVariantList{false, QStringLiteral("Couldn't load that image")}));
    sheet->setProperty("picked", QVariantList());
    call("pick", QUrl("https://example.com/remote.png")); // only local files are read
    ASSERT_TRUE(waitUntil([&] { return picked().size() == 2; }));
    EXPECT_EQ(picked(), (QVariantList{false, QStringLiteral("Couldn't load that image")}));
    sheet->setProperty("picked", QVariantList());
    call("pick", QUrl::fromLocalFile(picture));
    ASSERT_TRUE(waitUntil([&] { return picked().size() == 2; }));
    EXPECT_EQ(picked(), (QVariantList{true, QString()}));
    EXPECT_FALSE(state->user().avatarURL.isEmpty());
    // Storage down: the picture was fine, the upload was not.
    backend.setUnreachable(true);
    sheet->setProperty("picked", QVariantList());
    call("pick", QUrl::fromLocalFile(picture));
    ASSERT_TRUE(waitUntil([&] { return picked().size() == 2; }));
    EXPECT_EQ(picked(), (QVariantList{false, QStringLiteral("Couldn't upload that photo")}));
    backend.setUnreachable(false);

    // A sheet that is gone is not called back.
    call("changePassword", "another123");
    // Destroying the sheet before the answer arrives; the wait on the hash shows the password
    // change still completes without calling the gone sheet.
    sheet.reset();
    EXPECT_TRUE(waitUntil([&] { return ann->passwordHash == Account::hashPassword("another123", ann->salt); }));
}
