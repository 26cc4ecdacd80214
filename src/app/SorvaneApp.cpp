#include "SorvaneApp.h"

#include "AppObjects.h"
#include "Theme.h"
#include "platform/webauth/WebAuthSession.h"
#include "playback/Mpris.h"
#include "services/ConfigManager.h"
#include "services/DeepLink.h"
#include "services/ITunesAPI.h"

#include <QPointer>
#include <QUrl>

namespace sorvane {

SorvaneApp::SorvaneApp(Options options, QObject *parent) : QObject(parent)
{
    // 1. The state: restores what was stored and a saved session, offline.
    m_appState = std::make_unique<AppState>(options.accountStorePath);

    // 2. The player: its hidden page starts loading now.
    m_player = std::make_unique<PlayerController>(std::move(options.player));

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
    m_player->mpris()->onRaise = [this] { raiseWindow(); };
}

SorvaneApp::~SorvaneApp()
{
    AppObjects::install(nullptr, nullptr);
    m_player.reset();
    m_appState.reset();
}

void SorvaneApp::raiseWindow()
{
    if (!m_window)
        return;
    m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void SorvaneApp::handleOpenURL(const QString &rawUrl)
{
    if (WebAuthSession::deliverCallback(QUrl(rawUrl)))
        return;
    if (const std::optional<QString> trackId = deepLinkTrackId(rawUrl))
        playDeepLinkedSong(*trackId);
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
