#include "SorvaneApp.h"

#include "AppObjects.h"
#include "Theme.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/webauth/WebAuthSession.h"
#include "playback/Mpris.h"
#include "services/ConfigManager.h"
#include "services/DeepLink.h"
#include "services/ITunesAPI.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

namespace sorvane {

SorvaneApp::SorvaneApp(Options options, QObject *parent) : QObject(parent)
{
    // 1. The state: restores what was stored and a saved session, offline.
    m_appState = std::make_unique<AppState>(options.accountStorePath);

    // 2. The player: its hidden page starts loading now.
    m_player = std::make_unique<PlayerController>(std::move(options.player));
    m_player->mpris()->onRaise = [this] { raiseWindow(); };
    m_player->mpris()->onOpenUri = [this](const QString &uri) { handleOpenURL(uri); };

    // 3. Every song the player starts is recorded, while the state exists.
    m_player->onPlayed = [state = QPointer<AppState>(m_appState.get())](const Song &song) {
        if (state)
            state->recordPlay(song);
    };

    // 4. The remote configuration, not waited for; a failure is silent. Sent now, so that it
    //    leaves before the look-up of a link given on the command line.
    ConfigManager::shared().load();

    // 5. The theme, and the window colour scheme that follows it.
    m_themeManager = &ThemeManager::shared();
    m_colorScheme = std::make_unique<WindowColorScheme>(*m_themeManager);

    AppObjects::install(m_appState.get(), m_player.get());

    // A click on one of the app's notifications brings the window forward.
    connect(&NotificationCenter::current(), &NotificationCenter::activated, this,
            [this](const QString &, const QString &activationToken) { raiseWindow(activationToken); });
}

SorvaneApp::~SorvaneApp()
{
    AppObjects::install(nullptr, nullptr);
    m_player.reset();
    m_appState.reset();
}

void SorvaneApp::handleOpenURL(const QString &rawUrl)
{
    if (WebAuthSession::deliverCallback(QUrl(rawUrl)))
        return;
    if (const std::optional<QString> trackId = deepLinkTrackId(rawUrl))
        playDeepLinkedSong(*trackId);
}

void SorvaneApp::raiseWindow(const QString &activationToken)
{
    // The Wayland platform hands this token to the compositor with the activation request.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    // The app has one window of its own; dialogs and menus are transient or inside it.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!qobject_cast<QQuickWindow *>(window) || window->transientParent())
            continue;
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->requestActivate();
        return;
    }
}

void SorvaneApp::playDeepLinkedSong(const QString &trackId)
{
    // Two links in quick succession each play when their look-up ends: the last one wins.
    ITunesAPI::lookupSong(trackId, this, [this, trackId](std::optional<Song> song) {
        if (song)
            m_player->play(*song, std::nullopt, true);
        emit deepLinkHandled(trackId, song.has_value());
    });
}

} // namespace sorvane
