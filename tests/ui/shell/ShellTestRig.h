#pragma once

#include "PlayerTestPage.h"
#include "SorvaneApp.h"
#include "TestSupport.h"
#include "platform/settings/SettingsStore.h"
#include "state/Account.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUuid>

#include <memory>

namespace sorvane::test {

// The app's object graph on a scripted player page, with its window loaded offscreen.
// Settings and the account store are fresh for each rig; the services point nowhere.
class ShellTestRig {
public:
    // loadWindow false: the object graph alone. settingsPath, accountStorePath: the settings
    // file and the account store to start from instead of fresh ones.
    explicit ShellTestRig(bool loadWindow = true, const QString &settingsPath = QString(),
                          const QString &accountStorePath = QString());
    ~ShellTestRig();
    ShellTestRig(const ShellTestRig &) = delete;
    ShellTestRig &operator=(const ShellTestRig &) = delete;

    PlayerTestResolver resolver;
    PlayerTestPage *page = nullptr;   // owned by the player's bridge
    std::unique_ptr<SorvaneApp> app;
    std::unique_ptr<QQmlApplicationEngine> engine;

    AppState &state() { return *app->appState(); }
    PlayerController &player() { return *app->player(); }
    QQuickWindow *window() const;
    QQuickItem *rootView() const;
    // The screen the root view shows (after its cross-fade, if one runs).
    QQuickItem *currentScreen() const;
    // The main tab view when it is on show, else null.
    QQuickItem *mainTabView() const;
    // Named item on show (in the current screen and its visual children).
    QQuickItem *find(const QString &objectName) const;
    // Named item in the visual tree under `from`, `from` included.
    static QQuickItem *findIn(QQuickItem *from, const QString &objectName);

    // Onboarded and signed in with a username: the main tab view.
    void signInFully(const QString &username = QStringLiteral("listener"));
    // Waits for the root view to finish any cross-fade (which, drawn with GL under the
    // sanitizers on a busy machine, may take seconds of frames).
    bool settle(int timeoutMs = 10000);
    // Waits for the main tab view's mini player to finish sliding in: until then points on it
    // may lie under the tab bar or below the window, and pictures catch it half way.
    bool miniPlayerAtRest(int timeoutMs = 15000);

    // Plays the song and reports it loaded and playing on the page.
    void playLoaded(const Song &song, const std::optional<QList<Song>> &queue = std::nullopt);
    QStringList takeScripts();

    // A tap (press and release) at a point of an item.
    void tap(QQuickItem *item, QPointF local);
    void tapCenter(QQuickItem *item);
};



inline ShellTestRig::ShellTestRig(bool loadWindow, const QString &settingsPath, const QString &accountStorePath)
{
    if (settingsPath.isEmpty())
        freshSettings();
    else
        SettingsStore::setShared(std::make_unique<SettingsStore>(settingsPath));
    // Nothing leaves the machine: every service is a closed local port unless a test says
    // otherwise.
    pointEndpointsAt(QStringLiteral("http://127.0.0.1:9"));
    page = new PlayerTestPage;
    SorvaneApp::Options options;
    options.player.page = page;
    options.player.resolver = resolver.function();
    options.player.mprisServiceName = QString();
    options.accountStorePath = !accountStorePath.isEmpty()
        ? accountStorePath
        : tempRoot() + "/accounts-" + QUuid::createUuid().toString(QUuid::Id128) + ".sqlite";
    app = std::make_unique<SorvaneApp>(std::move(options));
    page->ready();
    if (!loadWindow)
        return;
    engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Sorvane/Shell/AppWindow.qml")));
    if (QQuickWindow *w = window())
        (void)QTest::qWaitForWindowExposed(w);
}

inline ShellTestRig::~ShellTestRig()
{
    // The screens go before the objects they show.
    engine.reset();
    app.reset();
}

inline QQuickWindow *ShellTestRig::window() const
{
    if (!engine || engine->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
}

inline QQuickItem *ShellTestRig::rootView() const
{
    QQuickWindow *w = window();
    return w ? w->property("rootView").value<QQuickItem *>() : nullptr;
}

inline QQuickItem *ShellTestRig::currentScreen() const
{
    QQuickItem *root = rootView();
    return root ? root->property("currentScreen").value<QQuickItem *>() : nullptr;
}

inline QQuickItem *ShellTestRig::mainTabView() const
{
    QQuickItem *screen = currentScreen();
    return (screen && screen->objectName() == QLatin1String("mainTabView")) ? screen : nullptr;
}

inline QQuickItem *ShellTestRig::find(const QString &objectName) const
{
    QQuickWindow *w = window();
    if (!w)
        return nullptr;
    // Only what is on show: a screen fading out may still hold items of the same name.
    QQuickItem *screen = currentScreen();
    QQuickItem *from = screen ? screen : w->contentItem();
    return findIn(from, objectName);
}

inline QQuickItem *ShellTestRig::findIn(QQuickItem *from, const QString &objectName)
{
    if (!from)
        return nullptr;
    if (from->objectName() == objectName)
        return from;
    const QList<QQuickItem *> children = from->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findIn(child, objectName))
            return found;
    return nullptr;
}

inline void ShellTestRig::signInFully(const QString &username)
{
    state().setHasCompletedOnboarding(true);
    // A local account, signed into the way every sign-in ends.
    const QString email = QStringLiteral("listener@example.com");
    AccountRef account = state().findAccountByEmail(email);
    if (!account) {
        const QString salt = Account::makeSalt();
        account = std::make_shared<Account>(email, QStringLiteral("Listener"), username, QString(),
                                            Account::hashPassword(QStringLiteral("password1"), salt), salt,
                                            std::nullopt, QStringLiteral("email"), QDateTime::currentDateTimeUtc());
        state().accountStore()->insert(account);
        (void)state().accountStore()->save();
    }
    state().completeLogin(account);
}

inline bool ShellTestRig::settle(int timeoutMs)
{
    QQuickItem *root = rootView();
    if (!root)
        return false;
    // A screen fading out is gone once the switch has finished.
    return waitUntil([&] {
        QQuickItem *screen = currentScreen();
        return screen && screen->opacity() == 1.0 && !root->property("busy").toBool();
    }, timeoutMs);
}

inline bool ShellTestRig::miniPlayerAtRest(int timeoutMs)
{
    QQuickItem *main = mainTabView();
    auto *mini = main ? main->property("miniPlayer").value<QQuickItem *>() : nullptr;
    return mini && waitUntil([mini] { return mini->y() == 0 && mini->opacity() == 1.0; }, timeoutMs);
}

inline void ShellTestRig::playLoaded(const Song &song, const std::optional<QList<Song>> &queue)
{
    player().play(song, queue, true);
    resolver.answerLast({QStringLiteral("v-") + song.id});
    page->state(1);
}

inline QStringList ShellTestRig::takeScripts()
{
    QStringList out = page->scripts;
    page->scripts.clear();
    return out;
}

inline void ShellTestRig::tap(QQuickItem *item, QPointF local)
{
    const QPoint p = item->mapToScene(local).toPoint();
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, p);
}

inline void ShellTestRig::tapCenter(QQuickItem *item)
{
    tap(item, QPointF(item->width() / 2, item->height() / 2));
}

} // namespace sorvane::test
