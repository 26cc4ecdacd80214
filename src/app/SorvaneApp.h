#pragma once

#include "playback/PlayerController.h"
#include "state/AppState.h"

#include <QObject>
#include <QString>

#include <memory>

namespace sorvane {

class ThemeManager;
class WindowColorScheme;

// The application's object graph: the state and the player that live for the whole run, the
// play hook between them, the remote configuration load and the theme; and the handling of
// every URL the app is handed. Main thread only.
class SorvaneApp final : public QObject {
    Q_OBJECT
public:
    struct Options {
        PlayerOptions player;
        QString accountStorePath;   // empty: the default location
    };

    explicit SorvaneApp(Options options = {}, QObject *parent = nullptr);
    ~SorvaneApp() override;

    AppState *appState() const { return m_appState.get(); }
    PlayerController *player() const { return m_player.get(); }
    ThemeManager *themeManager() const { return m_themeManager; }

    // The root view's open-URL handler, for every URL the app receives (command line or a
    // second launch): a waiting Google sign-in takes its callback first; anything else that is
    // a song link plays that song, whatever screen is shown.
    void handleOpenURL(const QString &rawUrl);

    // Brings the app's window forward and asks for focus: restored when minimised, shown
    // when hidden. For a second launch, a notification's click and the system controls; the
    // desktop's activation token, when the caller has one, lets a Wayland desktop grant focus.
    void raiseWindow(const QString &activationToken = {});

signals:
    // A song link's look-up finished (found or not); tests wait on it.
    void deepLinkHandled(const QString &trackId, bool played);

private:
    void playDeepLinkedSong(const QString &trackId);

    // Made in this order and released in reverse: the player before the state.
    std::unique_ptr<AppState> m_appState;
    std::unique_ptr<PlayerController> m_player;
    ThemeManager *m_themeManager = nullptr;
    std::unique_ptr<WindowColorScheme> m_colorScheme;
};

} // namespace sorvane
