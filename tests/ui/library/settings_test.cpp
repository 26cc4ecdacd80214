// The settings screen's stored preferences, the releases reminder switch, the theme choice,
// log-out, and the version, link and support values of the settings screen and version sheet.
#include "LibraryFixture.h"

#include "AboutInfo.h"
#include "LibraryViewModel.h"
#include "SettingsViewModel.h"
#include "Theme.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/storage/AtomicFile.h"
#include "services/NotificationManager.h"

#include <QDesktopServices>
#include <QFile>
#include <QThread>

#include <atomic>
#include <cerrno>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// The releases reminder's identifier as a QString, so it compares directly with each pending
// request's identifier.
const QString kReleases = QString::fromLatin1(NotificationManager::kReleasesId);

// Passed by name to waitUntil as the condition to poll, as well as called once for a direct check.
bool releasesPending()
{
    // A linear scan that stops at the first request with the releases identifier, so a duplicate
    // still reads as one yes and an empty pending list falls through to false.
    for (const NotificationRequest &r : NotificationCenter::current().pendingRequests())
        if (r.identifier == kReleases)
            return true;
    return false;
}

// Catches the addresses handed to the desktop.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Routes every QDesktopServices::openUrl for these four schemes to the open slot instead of
    // the desktop; the slot is named by string, so it must stay a slot called open taking a QUrl.
    OpenedUrls()
    {
        for (const char *scheme : {"http", "https", "mailto", "tel"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Unregisters the same four schemes so later tests are not caught here; the list must match
    // the constructor's.
    ~OpenedUrls() override
    {
        for (const char *scheme : {"http", "https", "mailto", "tel"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Every address received, in call order; tests clear it between cases and check entries by
    // index.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// The settings as the next start would read them from disk (this process keeps the file open,
// and stores on one file share what is in memory).
std::unique_ptr<SettingsStore> restarted()
{
    // A new name on each call, so one test can take several copies without reopening an earlier
    // one.
    const QString copy = tempRoot() + "/restarted-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".ini";
    // Only what has already reached the file is copied, so a value still held in memory, or one
    // whose write failed, is absent from the copy.
    QFile::copy(SettingsStore::shared().filePath(), copy);
    // The returned store reads its own copy alone and shares nothing with SettingsStore::shared().
    return std::make_unique<SettingsStore>(copy);
}

// A tap on each control that stores a setting, and whether a store holds its new value.
struct Toggle {
    // Passed to SCOPED_TRACE so a failure names the control.
    const char *name;
    // Changes one setting through a throwaway view model, as the screen would.
    std::function<void()> tap;
    // Called both on the live store and on a restarted copy.
    std::function<bool(const SettingsStore &)> holdsNew;
};

// The theme entry leaves Oled current, which the test sets back to Dark at its end.
const Toggle kToggles[] = {
    {"wi-fi switch", [] { SettingsViewModel().setWifiOnly(false); },
     [](const SettingsStore &s) { return s.boolValue("sorvane.wifiOnly") == false; }},
    {"audio quality", [] { SettingsViewModel().setAudioQuality("High"); },
     [](const SettingsStore &s) { return s.stringValue("sorvane.audioQuality") == QString("High"); }},
    {"theme", [] { SettingsViewModel().selectTheme(SorvaneTheme::Oled); },
     [](const SettingsStore &s) { return s.stringValue("sorvane.theme") == QString("OLED"); }},
    {"library layout", [] { LibraryViewModel().setIsGrid(false); },
     [](const SettingsStore &s) { return s.boolValue("sorvane.libraryGrid") == false; }},
};

} // namespace

// Tests built on this fixture get its start and setting helpers; the AboutInfo tests below use
// plain TEST without it.
class SettingsTest : public LibraryFixture {};

// A tap never waits for the disk: the value is read at once by every reader, the file is written
// on the state's writer lane, and quitting leaves it on disk.
TEST_F(SettingsTest, ATappedSettingIsReadAtOnceAndWrittenOffTheMainThread)
{
    AppState &s = start();
    // Settles earlier pending writes before the loop, so the guard sees only the file steps of
    // each tap.
    s.flushPending();
    for (const Toggle &toggle : kToggles) {
        SCOPED_TRACE(toggle.name);
        // Captured by the guard's callback, which may run on another thread, to tell main-thread
        // file steps from the lane's.
        QThread *const mainThread = QThread::currentThread();
        // Atomic because the callback can run on the writer lane's thread while the test reads the
        // count.
        std::atomic<int> mainThreadSteps = 0;
        {
            // Sees every atomic-file step with its target and lets each pass by returning 0; it
            // only counts those taken on the main thread, and it ends at the closing brace.
            FaultGuard guard([&](atomicfile::Step, const QString &) {
                if (QThread::currentThread() == mainThread)
                    ++mainThreadSteps;
                return 0;
            });
            toggle.tap();
            // Checked straight after the tap and before any flush: a tap that wrote on the main
            // thread would leave a count above zero here.
            EXPECT_EQ(mainThreadSteps, 0);
            EXPECT_TRUE(toggle.holdsNew(SettingsStore::shared()));
            // The count is not checked after this flush, so whichever thread it writes on does not
            // affect the test.
            s.flushPending(); // as at quit
        }
        // A fresh copy of the file on disk must hold the new value.
        EXPECT_TRUE(toggle.holdsNew(*restarted()));
    }
    EXPECT_FALSE(SettingsViewModel().wifiOnly());
    EXPECT_EQ(ThemeManager::shared().current(), SorvaneTheme::Oled);
    // Resets the theme the toggles left on Oled, so later tests start on Dark.
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}

// A write that fails on the lane (full disk) keeps the app on the new value and leaves the old
// file; the value reaches the disk with the next change, or at quit.
TEST_F(SettingsTest, AFailedSettingsWriteKeepsTheNewValueAndIsRetried)
{
    // The same failure twice: recovered once by a later change, once by a flush standing in for
    // quit.
    for (const bool atQuit : {false, true}) {
        SCOPED_TRACE(atQuit ? "retried at quit" : "retried with the next change");
        // Each round starts from fresh settings, which the nullopt check below relies on.
        freshSettings();
        AppState &s = start();
        s.flushPending();
        {
            LogRecorder logs;
            const QString ini = SettingsStore::shared().filePath();
            // Fails only the write step for the settings file, with ENOSPC; other steps and other
            // files pass with 0.
            FaultGuard guard([ini](atomicfile::Step step, const QString &target) {
                return step == atomicfile::Step::Write && target == ini ? ENOSPC : 0;
            });
            SettingsViewModel().setGapless(false);
            // Drives the lane's write into the failure while the guard is still in scope.
            s.flushPending();
            ASSERT_FALSE(logs.lines.isEmpty());
            EXPECT_TRUE(logs.lines.first().contains("No space left on device")) << logs.lines.first().toStdString();
        }
        // Checked after the guard is gone: the new value is still what the app reads.
        EXPECT_FALSE(SettingsViewModel().gapless());
        // nullopt, not true: the key is absent from the file on disk altogether.
        EXPECT_EQ(restarted()->boolValue("sorvane.gapless"), std::nullopt);

        if (atQuit) {
            // With the guard gone, a flush alone rewrites the file with the still-unwritten value.
            s.flushPending();
            EXPECT_EQ(restarted()->boolValue("sorvane.gapless"), false);
        } else {
            // A change to another key; its write is expected to carry gapless along, polled
            // because it lands on the lane.
            SettingsViewModel().setNotifyFriends(true);
            // Each poll takes a new copy, so each try sees the latest file.
            EXPECT_TRUE(waitUntil([] { return restarted()->boolValue("sorvane.gapless") == false; }));
        }
    }
}

TEST_F(SettingsTest, FreshInstallShowsTheDefaultsAndSchedulesNothing)
{
    // Authorised, so an empty pending list cannot be put down to missing permission.
    NotificationCenter::current().setAuthorizationStatus(AuthorizationStatus::Authorized);
    SettingsViewModel settings;
    EXPECT_EQ(settings.audioQuality(), "Normal");
    EXPECT_TRUE(settings.wifiOnly());
    EXPECT_TRUE(settings.gapless());
    EXPECT_TRUE(settings.notifyReleases());
    EXPECT_FALSE(settings.notifyPlaylists());
    EXPECT_FALSE(settings.notifyFriends());
    // Gives any asynchronous scheduling time to land before checking that none did.
    QTest::qWait(20);
    EXPECT_FALSE(releasesPending());
    // The defaults above come from code: no key is written until the user changes one.
    for (const char *key : {"sorvane.audioQuality", "sorvane.wifiOnly", "sorvane.gapless", "sorvane.notifyReleases",
                            "sorvane.notifyPlaylists", "sorvane.notifyFriends"})
        EXPECT_FALSE(SettingsStore::shared().contains(key)) << key;
}

TEST_F(SettingsTest, EveryPreferenceIsStoredUnderItsKeyAndReadBack)
{
    {
        // Scoped so this view model is gone before the checks, which then read only the shared
        // store.
        SettingsViewModel settings;
        settings.setAudioQuality("High");
        settings.setWifiOnly(false);
        settings.setGapless(false);
        settings.setNotifyPlaylists(true);
        settings.setNotifyFriends(true);
    }
    SettingsStore &store = SettingsStore::shared();
    EXPECT_EQ(store.stringValue("sorvane.audioQuality"), std::optional<QString>("High"));
    EXPECT_EQ(store.boolValue("sorvane.wifiOnly"), std::optional<bool>(false));
    EXPECT_EQ(store.boolValue("sorvane.gapless"), std::optional<bool>(false));
    EXPECT_EQ(store.boolValue("sorvane.notifyPlaylists"), std::optional<bool>(true));
    EXPECT_EQ(store.boolValue("sorvane.notifyFriends"), std::optional<bool>(true));

    SettingsViewModel reopened;
    EXPECT_EQ(reopened.audioQuality(), "High");
    EXPECT_FALSE(reopened.wifiOnly());
    EXPECT_FALSE(reopened.gapless());
    EXPECT_TRUE(reopened.notifyPlaylists());
    EXPECT_TRUE(reopened.notifyFriends());
}

TEST_F(SettingsTest, UnknownStoredQualityIsKeptUntilAChipIsTapped)
{
    // A value not among the offered chips, written straight to the store.
    SettingsStore::shared().setString("sorvane.audioQuality", "Lossless");
    SettingsViewModel settings;
    EXPECT_EQ(settings.audioQuality(), "Lossless");
    // Shown as it is, rather than replaced by a listed choice.
    EXPECT_FALSE(settings.audioQualities().contains(settings.audioQuality()));
    // Reading it neither rewrites nor clears the stored value.
    EXPECT_EQ(SettingsStore::shared().stringValue("sorvane.audioQuality"), std::optional<QString>("Lossless"));
    settings.setAudioQuality("High");
    EXPECT_EQ(SettingsStore::shared().stringValue("sorvane.audioQuality"), std::optional<QString>("High"));
}

TEST_F(SettingsTest, ReleasesSwitchRemovesAndSchedulesTheWeeklyReminder)
{
    NotificationCenter &center = NotificationCenter::current();
    center.setAuthorizationStatus(AuthorizationStatus::Authorized);
    // Queued directly so the switch starts on with a reminder already pending.
    NotificationManager::shared().scheduleReleasesReminder();
    ASSERT_TRUE(releasesPending());

    SettingsViewModel settings;
    settings.setNotifyReleases(false);
    EXPECT_FALSE(releasesPending());   // at once
    // Off is stored as an explicit false, not as a removed key.
    EXPECT_EQ(SettingsStore::shared().boolValue("sorvane.notifyReleases"), std::optional<bool>(false));

    settings.setNotifyReleases(true);
    // Turning on schedules asynchronously, hence the poll.
    ASSERT_TRUE(waitUntil(releasesPending));
    const auto pending = center.pendingRequests();
    const auto it = std::find_if(pending.begin(), pending.end(), [](const NotificationRequest &r) { return r.identifier == kReleases; });
    ASSERT_NE(it, pending.end());
    EXPECT_EQ(it->trigger, NotificationManager::releasesTrigger());   // Fridays at 10:00
    EXPECT_EQ(it->content.title, "New music is waiting");
}

TEST_F(SettingsTest, ReleasesSwitchNeverSchedulesWithoutPermissionOrOnceTurnedOffAgain)
{
    NotificationCenter &center = NotificationCenter::current();
    // Stored off first, so each tap below is a real change from off to on.
    SettingsStore::shared().setBool("sorvane.notifyReleases", false);
    // Neither status lets a request through.
    for (AuthorizationStatus status : {AuthorizationStatus::NotDetermined, AuthorizationStatus::Denied}) {
        center.setAuthorizationStatus(status);
        SettingsViewModel settings;
        settings.setNotifyReleases(true);
        QTest::qWait(50);
        EXPECT_FALSE(releasesPending());
        EXPECT_TRUE(settings.notifyReleases());   // the switch stays on
        // Off again, so the next round starts from the same stored value.
        settings.setNotifyReleases(false);
    }

    // On and straight off again: the late permission answer does not bring it back.
    center.setAuthorizationStatus(AuthorizationStatus::Authorized);
    {
        SettingsViewModel settings;
        settings.setNotifyReleases(true);
        // Off before the asynchronous scheduling resolves; the late answer must find the switch
        // off.
        settings.setNotifyReleases(false);
    }
    QTest::qWait(50);
    EXPECT_FALSE(releasesPending());

    // Leaving the screen right after turning it on still schedules it.
    {
        SettingsViewModel settings;
        // The view model is destroyed at once; the scheduling must outlive it.
        settings.setNotifyReleases(true);
    }
    EXPECT_TRUE(waitUntil(releasesPending));
}

TEST_F(SettingsTest, ThemeSwatchFiresTheSelectionHapticAndStoresTheTheme)
{
    SettingsViewModel settings;
    settings.selectTheme(SorvaneTheme::Light);
    EXPECT_EQ(ThemeManager::shared().current(), SorvaneTheme::Light);
    EXPECT_EQ(SettingsStore::shared().stringValue("sorvane.theme"), std::optional<QString>("Light"));
    // With Light already current, removing the key shows that choosing the current theme writes
    // again rather than being skipped as no change.
    SettingsStore::shared().remove("sorvane.theme");
    settings.selectTheme(SorvaneTheme::Light);   // the current one: stored again
    EXPECT_EQ(SettingsStore::shared().stringValue("sorvane.theme"), std::optional<QString>("Light"));
    // One selection haptic per tap, the repeated one included; the invalid value below comes after
    // this check.
    EXPECT_EQ(Haptics::recorded(), (QList<Haptics::Feedback>{Haptics::Feedback::Selection, Haptics::Feedback::Selection}));
    // 7 is no theme value; the current theme stays.
    settings.selectTheme(7);   // not a theme
    EXPECT_EQ(ThemeManager::shared().current(), SorvaneTheme::Light);
    // Answers for any theme, not only the current one, which is Light here.
    EXPECT_EQ(settings.pageColor(SorvaneTheme::Dark), QColor(11, 11, 13));
    EXPECT_EQ(settings.pageColor(SorvaneTheme::Oled), QColor(0, 0, 0));
    EXPECT_EQ(settings.pageColor(SorvaneTheme::Light), QColor(245, 244, 242));
    ThemeManager::shared().setCurrent(SorvaneTheme::Dark);
}

TEST_F(SettingsTest, LogOutSignsOutAndKeepsTheLibraryAndSettings)
{
    AppState &s = startSignedIn();
    // Created so the playlist count after log-out includes one the user made.
    s.createPlaylist("Keep me");
    SettingsViewModel settings;
    settings.setGapless(false);
    settings.logOut(&s);
    EXPECT_FALSE(s.isLoggedIn());
    EXPECT_TRUE(s.user().isEmpty());
    EXPECT_EQ(s.playlists().size(), 2);
    // A new view model still reads the setting changed before log-out.
    EXPECT_FALSE(SettingsViewModel().gapless());
}

TEST(AboutInfo, VersionTextsFallBackWhenTheValuesAreMissing)
{
    // Each row holds the two optional inputs and the expected text.
    const struct {
        std::optional<QString> shortVersion;
        std::optional<QString> build;
        QString text;
    } cases[] = {
        {std::nullopt, std::nullopt, "1.0 (1)"},
        {QString("2.0.0"), QString("7"), "2.0.0 (7)"},
        {QString(" 2.1 "), std::nullopt, " 2.1  (1)"},   // not trimmed
    };
    for (const auto &c : cases)
        EXPECT_EQ(AboutInfo::versionString(c.shortVersion, c.build), c.text);
    EXPECT_EQ(AboutInfo::shortVersion(std::nullopt), "1.0");
    EXPECT_EQ(AboutInfo::buildNumber(std::nullopt), "1");
    // The settings row and the sheet read the same values.
    VersionInfo info;
    // The real bundle values are not pinned; only how the three are put together is checked.
    EXPECT_EQ(info.versionString(), info.shortVersion() + " (" + info.buildNumber() + ")");
}

TEST(AboutInfo, ReleaseNotesNewestFirstWithDistinctItems)
{
    const auto &notes = AboutInfo::releaseNotes();
    ASSERT_EQ(notes.size(), 3);
    const QStringList versions = {notes[0].version, notes[1].version, notes[2].version};
    EXPECT_EQ(versions, (QStringList{"2.0.0-beta", "1.1.0", "1.0.0"}));
    EXPECT_EQ(notes[0].items.size(), 8);
    EXPECT_EQ(notes[1].items.size(), 5);
    EXPECT_EQ(notes[2].items.size(), 1);
    EXPECT_EQ(notes[1].items.first(), "Real accounts with an on-device database");
    // No duplicate item within a release: the set's size equals the list's.
    for (const auto &release : notes)
        EXPECT_EQ(QSet<QString>(release.items.begin(), release.items.end()).size(), release.items.size());
    // The QML list keeps the same order, with each release's items under the key "items".
    const QVariantList forQml = VersionInfo().releases();
    EXPECT_EQ(forQml[2].toMap()["items"].toStringList(), notes[2].items);
}

TEST(AboutInfo, AddressesFollowTheServerValueWhileTheShownDomainStays)
{
    // Saved so the endpoints can be restored after the cases change them.
    const Endpoints saved = Endpoints::current();
    // Created before any open call, so no address reaches the desktop.
    OpenedUrls opened;
    VersionInfo info;
    // Empty falls back to the saved server, surrounding whitespace is trimmed, and an unparsable
    // value yields no address.
    const struct {
        QString serverUrl;
        QString opened;
    } cases[] = {
        {"", saved.server},
        {"  https://staging.example.org\t", "https://staging.example.org"},
        {"not an address", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serverUrl.toStdString());
        Endpoints e = saved;
        // Only the bundle's SERVER_URL changes between cases.
        e.bundle["SERVER_URL"] = c.serverUrl;
        Endpoints::setCurrent(e);
        opened.urls.clear();
        EXPECT_EQ(info.domainName(), "sorvane.app");
        // Must agree with whether the two open calls below produce anything.
        EXPECT_EQ(info.hasWebAddress(), !c.opened.isEmpty());
        info.openWebsite();
        info.openTerms();
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(opened.urls.isEmpty());
        } else {
            // Website first, then terms, which is the base plus "/#/terms".
            ASSERT_EQ(opened.urls.size(), 2);
            EXPECT_EQ(opened.urls[0], QUrl(c.opened));
            EXPECT_EQ(opened.urls[1], QUrl(c.opened + "/#/terms"));
        }
    }
    // Restored before the support checks, so they run on the saved endpoints.
    Endpoints::setCurrent(saved);

    opened.urls.clear();
    info.openSupportEmail();
    info.callSupport();
    info.openWhatsApp();
    ASSERT_EQ(opened.urls.size(), 3);
    EXPECT_EQ(opened.urls[0].scheme(), "mailto");
    EXPECT_EQ(opened.urls[0].path(), AboutInfo::supportEmail());
    EXPECT_EQ(opened.urls[1].toString(), "tel:" + AboutInfo::supportPhoneDialled());
    EXPECT_FALSE(AboutInfo::supportPhoneDialled().contains(' '));
    EXPECT_TRUE(AboutInfo::supportPhoneDialled().startsWith('+'));
    // The WhatsApp address carries the dialled number without its leading plus, and no plus
    // anywhere.
    EXPECT_TRUE(opened.urls[2].toString().endsWith(AboutInfo::supportPhoneDialled().mid(1)));
    EXPECT_FALSE(opened.urls[2].toString().contains('+'));
}

#include "settings_test.moc"
