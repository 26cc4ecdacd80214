// The whole app against the local stand-in services: onboarding walked page by page, sign-up
// through the sign-in flow, profile set-up, a catalogue search, and a song heard through the
// real player page; and Google sign-in through a browser that follows the redirects.
#include "StandinServices.h"

#include "AppObjects.h"
#include "FakeBrowser.h"
#include "QmlHarness.h"
#include "SorvaneApp.h"
#include "TestSupport.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/webauth/WebAuthSession.h"
#include "services/FirebaseService.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QTest>
#include <QUrlQuery>
#include <QUuid>

using namespace sorvane;
using namespace sorvane::test;
using sorvane::standin::StandinServices;

namespace {

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshSettings();
        const QString path = tempRoot() + "/endpoints.json";
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(services.endpointsJson()).toJson());
        ASSERT_TRUE(file.commit());
        QString error;
        const std::optional<Endpoints> endpoints = Endpoints::fromFile(path, &error);
        ASSERT_TRUE(endpoints) << error.toStdString();
        Endpoints::setCurrent(*endpoints);

        SorvaneApp::Options options;
        options.player.mprisServiceName = QString();   // the real page, off the session bus
        // Its own account store: a listener signed up by an earlier test in this process would
        // otherwise skip profile set-up.
        options.accountStorePath = tempRoot() + "/accounts-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".sqlite";
        app = std::make_unique<SorvaneApp>(std::move(options));
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->load(QUrl("qrc:/qt/qml/Sorvane/Shell/AppWindow.qml"));
        ASSERT_FALSE(engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    void TearDown() override
    {
        engine.reset();
        app.reset();
    }

    QQuickItem *screen() const
    {
        auto *root = window->property("rootView").value<QQuickItem *>();
        return root->property("currentScreen").value<QQuickItem *>();
    }

    // Waits for the named screen, settled, and returns it.
    QQuickItem *waitForScreen(const QString &name)
    {
        auto *root = window->property("rootView").value<QQuickItem *>();
        const bool shown = waitUntil([&] {
            return screen() && screen()->objectName() == name && !root->property("busy").toBool();
        });
        EXPECT_TRUE(shown) << "no " << name.toStdString() << ", showing "
                           << (screen() ? screen()->objectName().toStdString() : "nothing");
        return shown ? screen() : nullptr;
    }

    static QQuickItem *findIn(QQuickItem *from, const QString &name)
    {
        if (!from || from->objectName() == name)
            return from;
        const QList<QQuickItem *> children = from->childItems();
        for (QQuickItem *child : children)
            if (QQuickItem *found = findIn(child, name))
                return found;
        return nullptr;
    }

    QQuickItem *find(QQuickItem *under, const char *name)
    {
        QQuickItem *item = findIn(under, QString::fromUtf8(name));
        EXPECT_TRUE(item) << name;
        return item;
    }

    // Taps the named item once it stands still inside the window: onboarding pages slide and
    // the sign-in stack pushes with animators, and a moving screen takes no taps.
    void tapSettled(QQuickItem *under, const char *name)
    {
        QQuickItem *item = nullptr;
        QPointF last(-1, -1);
        const bool settled = waitUntil([&] {
            item = findIn(under, QString::fromUtf8(name));
            if (!item)
                return false;
            const QPointF now = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            const bool still = now == last && now.x() > 0 && now.x() < window->width() && !inStackTransition(item);
            last = now;
            QTest::qWait(30);
            return still;
        });
        ASSERT_TRUE(settled) << name << " never settled on screen";
        tap(item);
    }

    void tap(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        const QPoint p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, {}, p);
    }

    // Clicks into a field and types, as a listener would.
    void type(QQuickItem *field, const QString &text)
    {
        tap(field);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier); // over whatever is there
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

    // Onboarding, sign-up and profile set-up as a new listener; the main tabs once done.
    QQuickItem *signUpToMainTabs()
    {
        QQuickItem *onboarding = waitForScreen("onboardingFlow");
        if (!onboarding)
            return nullptr;
        tapSettled(onboarding, "getStartedButton");
        tapSettled(onboarding, "awesomeButton");
        tapSettled(onboarding, "genre:Jazz");
        tapSettled(onboarding, "genreButton");
        tapSettled(onboarding, "notNowButton");
        EXPECT_TRUE(app->appState()->hasCompletedOnboarding());
        EXPECT_EQ(app->appState()->selectedGenres(), QStringList{"Jazz"});

        QQuickItem *auth = waitForScreen("authFlow");
        if (!auth)
            return nullptr;
        tapSettled(auth, "signUpLink");
        tapSettled(auth, "nameField");
        type(find(auth, "nameField"), "Mira Quell");
        type(find(auth, "emailField"), "mira@example.com");
        type(find(auth, "passwordField"), "correct-horse-9");
        type(find(auth, "confirmField"), "correct-horse-9");
        tapSettled(auth, "termsRow");
        tapSettled(auth, "createAccountButton");

        QQuickItem *setup = waitForScreen("profileSetupView");
        if (!setup)
            return nullptr;
        type(find(setup, "usernameField"), "mira");
        tapSettled(setup, "continueButton");
        EXPECT_EQ(app->appState()->user().username, "mira");
        return waitForScreen("mainTabView");
    }

    // The search tab, shown.
    QQuickItem *openSearch(QQuickItem *main)
    {
        tap(find(main, "tabSearch"));
        QQuickItem *search = main->property("tabRoot").value<QQuickItem *>();
        EXPECT_TRUE(search && search->objectName() == "searchTab");
        return search && search->objectName() == "searchTab" ? search : nullptr;
    }

    // Types the term and waits until its search has finished. Typing slower than the debounce
    // searches a prefix too, and its results stay on screen until the whole term's arrive.
    QObject *searchFor(QQuickItem *search, const QString &term)
    {
        type(find(search, "searchField"), term);
        QQuickItem *view = find(search, "searchView");
        QObject *model = view ? view->property("model").value<QObject *>() : nullptr;
        EXPECT_TRUE(model);
        if (!model)
            return nullptr;
        EXPECT_TRUE(waitUntil([&] {
            return !model->property("isSearching").toBool() && model->property("trimmedQuery").toString() == term;
        })) << "the search never finished";
        return model;
    }

    // The first song row once it is laid out and stands still, or nothing.
    QQuickItem *firstSongResult(QQuickItem *search, int timeoutMs = 15000)
    {
        QQuickItem *first = nullptr;
        QPointF last(-1, -1);
        const bool shown = waitUntil([&] {
            first = findIn(search, "songResult-0");
            if (!first || !first->isVisible())
                return false;
            const QPointF now = first->mapToScene(QPointF(first->width() / 2, first->height() / 2));
            const bool still = now == last;
            last = now;
            QTest::qWait(30);
            return still;
        }, timeoutMs);
        return shown ? first : nullptr;
    }

    StandinServices services;
    std::unique_ptr<SorvaneApp> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
};

} // namespace

TEST_F(EndToEnd, SignUpSearchAndListen)
{
    QQuickItem *main = signUpToMainTabs();
    ASSERT_TRUE(main);
    QQuickItem *search = openSearch(main);
    ASSERT_TRUE(search);
    ASSERT_TRUE(searchFor(search, "Porchlight"));
    QQuickItem *first = firstSongResult(search);
    ASSERT_TRUE(first) << "no search results";
    int shown = 0;
    while (findIn(search, QStringLiteral("songResult-%1").arg(shown)))
        ++shown;
    const QString wanted = first->property("song").value<Song>().id;
    ASSERT_FALSE(wanted.isEmpty());
    tap(first);

    PlayerController &player = *app->player();
    EXPECT_EQ(player.current().id, wanted);
    // The results are the queue.
    EXPECT_EQ(player.queue()->count(), shown - 1);
    // The page loads the stand-in's player, plays the tone and reports its time.
    ASSERT_TRUE(waitUntil([&] { return player.isPlaying() && !player.isBuffering(); }, 30000))
        << "the page never reported playing";
    ASSERT_TRUE(waitUntil([&] { return player.currentTime() > 0.3; }));
    const double earlier = player.currentTime();
    EXPECT_TRUE(waitUntil([&] { return player.currentTime() > earlier + 0.5; })) << "time did not advance";
    EXPECT_GT(player.duration(), 100);
    ASSERT_FALSE(app->appState()->recentlyPlayed().isEmpty());
    EXPECT_EQ(app->appState()->recentlyPlayed().first().id, wanted);
}

// The catalogue down during a search: the listener is told the catalogue could not be reached
// (not that nothing matched, nor a spinner that never ends); once it is back, retry finds the songs.
TEST_F(EndToEnd, SearchWhileTheCatalogueIsDownThenBack)
{
    QQuickItem *main = signUpToMainTabs();
    ASSERT_TRUE(main);
    QQuickItem *search = openSearch(main);
    ASSERT_TRUE(search);

    QString error;
    ASSERT_TRUE(services.faults().set("catalogue=down", &error)) << error.toStdString();
    services.server().clearRequests();
    QObject *model = searchFor(search, "Porchlight");
    ASSERT_TRUE(model);
    QQuickItem *failed = find(search, "searchFailed");
    ASSERT_TRUE(failed);
    EXPECT_TRUE(waitUntil([&] { return failed->isVisible(); })) << "the failed search shows no notice";
    QQuickItem *noResults = find(search, "noResults");
    EXPECT_FALSE(noResults && noResults->isVisible()) << "a failure reads as an empty answer";
    EXPECT_FALSE(findIn(search, "songResult-0") && findIn(search, "songResult-0")->isVisible());
    EXPECT_FALSE(services.server().requestsTo("/search").isEmpty()) << "the search never reached the catalogue";

    ASSERT_TRUE(services.faults().set("catalogue=none", &error));
    tapSettled(search, "searchRetry");
    QQuickItem *first = firstSongResult(search);
    ASSERT_TRUE(first) << "no results once the catalogue was back";
    EXPECT_FALSE(failed->isVisible());
    EXPECT_TRUE(first->property("song").value<Song>().title.startsWith("Porchlight"));
}

TEST_F(EndToEnd, HomeWhileTheCatalogueIsDownThenBack)
{
    QString error;
    ASSERT_TRUE(services.faults().set("catalogue=down", &error)) << error.toStdString();
    ASSERT_TRUE(services.faults().set("chart=down", &error)) << error.toStdString();
    QQuickItem *main = signUpToMainTabs();
    ASSERT_TRUE(main);
    QQuickItem *failed = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        failed = findIn(main, "homeFailed");
        return failed && failed->isVisible();
    })) << "home shows the outage as an empty catalogue";
    QQuickItem *releases = find(main, "newReleasesRow");
    ASSERT_TRUE(releases);
    EXPECT_FALSE(releases->parentItem()->isVisible());

    ASSERT_TRUE(services.faults().set("all=none", &error));
    tapSettled(main, "homeRetry");
    EXPECT_TRUE(waitUntil([&] { return releases->parentItem()->isVisible() && !failed->isVisible(); }))
        << "Try again did not fill home once the catalogue was back";
}

TEST_F(EndToEnd, GoogleSignInThroughTheBrowserReachesTheMainView)
{
    LogRecorder logs;
    QList<QUrl> opened;
    WebAuthSession::setOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    app->appState()->setHasCompletedOnboarding(true);
    QQuickItem *auth = waitForScreen("authFlow");
    ASSERT_TRUE(auth);
    tapSettled(auth, "googleButton");
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); })) << "the browser was never opened";

    // The browser: the stand-in's consent page sends it to the app's redirect listener.
    const BrowserVisit tab = visitInBrowser(opened.first());
    WebAuthSession::setOpener({});
    EXPECT_EQ(tab.status, 200);
    EXPECT_EQ(tab.finalUrl.host(), "127.0.0.1");
    EXPECT_TRUE(tab.body.contains("return to Sorvane"));

    QQuickItem *setup = waitForScreen("profileSetupView");
    ASSERT_TRUE(setup);
    EXPECT_EQ(app->appState()->user().email, "listener@example.com");
    EXPECT_EQ(app->appState()->user().name, "Stand-in Listener");
    EXPECT_TRUE(FirebaseService::shared().hasAccessToken()) << "the backend took the ID token";
    const QString code = QUrlQuery(tab.finalUrl).queryItemValue("code", QUrl::FullyDecoded);
    ASSERT_FALSE(code.isEmpty());
    for (const QString &line : std::as_const(logs.lines))
        EXPECT_FALSE(line.contains(code)) << line.toStdString();
    type(find(setup, "usernameField"), "listener");
    tapSettled(setup, "continueButton");
    EXPECT_TRUE(waitForScreen("mainTabView"));
}

// The backend gets none of the sign-up: the account is made on this device and the notice
// says so over the next screens; once the backend is back, its "Try again" makes the account
// there and the library follows.
TEST_F(EndToEnd, AnOfflineSignUpIsSaidAndTryAgainMakesTheAccountAtTheBackend)
{
    QString error;
    ASSERT_TRUE(services.faults().set("backend=reset", &error)) << error.toStdString();
    QQuickItem *main = signUpToMainTabs();
    ASSERT_TRUE(main);
    const QString email = "mira@example.com";
    auto *root = window->property("rootView").value<QQuickItem *>();
    QQuickItem *notice = find(root, "accountOnDeviceNotice");
    ASSERT_TRUE(notice);
    EXPECT_EQ(find(notice, "accountOnDeviceText")->property("text").toString(),
              "Your account couldn't be created online. It lives on this device for now.");
    EXPECT_FALSE(services.backend().row("users", email));
    if (const char *shots = std::getenv("SORVANE_EVIDENCE_DIR"))
        window->grabWindow().save(QStringLiteral("%1/account-on-device.png").arg(shots));

    ASSERT_TRUE(services.faults().set("backend=none", &error));
    services.server().clearRequests();
    tapSettled(notice, "accountOnDeviceRetry");
    EXPECT_TRUE(waitUntil([&] { return services.backend().row("libraries", email).has_value(); }))
        << "the library never left the device";
    EXPECT_TRUE(services.backend().passwordIs(email, "correct-horse-9"));
    EXPECT_EQ(services.backend().row("users", email)->value("username").toString(), "mira");
    EXPECT_EQ(services.server().requestsTo("/auth/v1/signup").size(), 1);
    EXPECT_TRUE(waitUntil([&] { return !findIn(root, "accountOnDeviceNotice"); }));
    EXPECT_TRUE(app->appState()->isLoggedIn());
}

// The server revokes the session's tokens while the listener is signed in (a rotated secret,
// a sign-out elsewhere): a like and a password change made afterwards still reach the backend,
// each after one renewal of the session.
TEST_F(EndToEnd, ALikeAndAPasswordChangeAfterTheServerRevokedTheSessionReachTheBackend)
{
    QQuickItem *main = signUpToMainTabs();
    ASSERT_TRUE(main);
    const QString email = "mira@example.com";
    QQuickItem *search = openSearch(main);
    ASSERT_TRUE(search);
    ASSERT_TRUE(searchFor(search, "Porchlight"));
    QQuickItem *first = firstSongResult(search);
    ASSERT_TRUE(first);
    const QString liked = first->property("song").value<Song>().id;

    QString error;
    ASSERT_TRUE(services.faults().set("backend=revoked", &error)) << error.toStdString();
    services.applyRevocation();
    services.server().clearRequests();
    // The row's "Like" menu entry.
    QJSValue like = first->property("toggleLikedAction").value<QJSValue>();
    ASSERT_TRUE(like.isCallable());
    like.call();
    EXPECT_TRUE(waitUntil([&] {
        const auto row = services.backend().row("libraries", email);
        return row && row->value("playlists").toString().contains(liked);
    })) << "the like never reached the backend";
    EXPECT_EQ(services.server().requestsTo("/auth/v1/token").size(), 1) << "one renewal";

    // Profile, the gear, "Change password".
    ASSERT_TRUE(services.faults().set("backend=revoked", &error));
    services.applyRevocation();
    tap(find(main, "tabProfile"));
    QQuickItem *profile = main->property("tabRoot").value<QQuickItem *>();
    ASSERT_TRUE(profile);
    tapSettled(profile, "settingsButton");
    tapSettled(profile, "changePasswordRow");
    // The sheet is a popup: its items hang under the window's overlay, beside the content.
    QQuickItem *sheet = window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
    ASSERT_TRUE(waitUntil([&] { return findIn(sheet, "updateButton") != nullptr; }));
    tapSettled(sheet, "passwordField");
    type(find(sheet, "passwordField"), "brand-new-pw-7");
    type(find(sheet, "confirmField"), "brand-new-pw-7");
    tapSettled(sheet, "updateButton");
    QQuickItem *done = find(sheet, "passwordDone");
    QQuickItem *failure = find(sheet, "passwordError");
    ASSERT_TRUE(done && failure);
    EXPECT_TRUE(waitUntil([&] { return done->isVisible() || failure->isVisible(); }));
    EXPECT_TRUE(done->isVisible()) << "the sheet said: " << failure->property("text").toString().toStdString();
    EXPECT_TRUE(services.backend().passwordIs(email, "brand-new-pw-7"));
    if (const char *shots = std::getenv("SORVANE_EVIDENCE_DIR")) {
        waitUntil([&] { return done->opacity() == 1.0; });
        window->grabWindow().save(QStringLiteral("%1/password-after-revocation.png").arg(shots));
    }
}

// Log-in while something other than the backend answers (a rate limit, a captive portal's
// page): a listener this device does not know is told the server could not be reached, not
// that the password is wrong. The backend's own refusal still says so.
TEST_F(EndToEnd, LogInDuringARateLimitOrAPortalPageIsNoWrongPassword)
{
    app->appState()->setHasCompletedOnboarding(true);
    QQuickItem *auth = waitForScreen("authFlow");
    ASSERT_TRUE(auth);
    tapSettled(auth, "logInLink");
    tapSettled(auth, "emailField");
    type(find(auth, "emailField"), "nobody-here@example.com");
    type(find(auth, "passwordField"), "whatever-pw-1");
    QQuickItem *message = find(auth, "errorMessage");
    ASSERT_TRUE(message);

    const std::pair<const char *, const char *> cases[] = {
        {"rate-limited", "Couldn't reach the server. Check your connection and try again."},
        {"portal", "Couldn't reach the server. Check your connection and try again."},
        {"empty", "Couldn't reach the server. Check your connection and try again."},
        {"none", "Wrong email or password"},
    };
    for (const auto &[fault, text] : cases) {
        SCOPED_TRACE(fault);
        QString error;
        ASSERT_TRUE(services.faults().set(QStringLiteral("backend=") + fault, &error)) << error.toStdString();
        services.server().clearRequests();
        tapSettled(auth, "logInButton");
        EXPECT_TRUE(waitUntil([&] {
            return !services.server().requestsTo("/auth/v1/token").isEmpty() && message->isVisible()
                && !message->property("text").toString().isEmpty();
        }));
        EXPECT_TRUE(waitUntil([&] { return message->property("text").toString() == QString::fromUtf8(text); }))
            << "shown: " << message->property("text").toString().toStdString();
        EXPECT_FALSE(app->appState()->isLoggedIn());
        if (const char *shots = std::getenv("SORVANE_EVIDENCE_DIR")) {
            waitUntil([&] { return message->opacity() == 1.0; });   // it fades in
            window->grabWindow().save(QStringLiteral("%1/login-%2.png").arg(shots, fault));
        }
    }
}
