#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class QTimer;

namespace sorvane {

class LoopbackRedirect;

// The desktop's web authentication session: opens the authorisation address in the system
// browser and completes when the browser comes back: through a loopback redirect listener
// (useLoopback), or with a URL of the callback scheme reaching the app (through the app's URL
// delivery calling deliverCallback). It also ends, as cancelled, when the listener cancels it
// from the app, declines at the provider, or when its time limit runs out.
// Main thread only. The completion runs once, later, never inside the call that caused it.
class WebAuthSession final : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Callback, Cancelled, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QUrl callbackUrl;   // with Outcome::Callback
        QString error;      // with Outcome::Failed
    };
    using Completion = std::function<void(const Result &)>;
    // Opens an address outside the app; false when it could not.
    using Opener = std::function<bool(const QUrl &)>;

    WebAuthSession(const QUrl &authUrl, const QString &callbackScheme, Completion completion, QObject *parent = nullptr);
    ~WebAuthSession() override;

    // Opens the authorisation address and waits for the callback. False (and no completion)
    // when already started, when the scheme cannot carry a callback or the browser did not open.
    bool start();
    // Completes a waiting session as Cancelled; does nothing otherwise.
    void cancel();

    // The browser may come back through this listener, which the session takes over (it must
    // already listen, since the authorisation address names its port). A redirect carrying
    // error=access_denied is the listener declining: Cancelled.
    void useLoopback(LoopbackRedirect *loopback);
    // The `state` value a callback must carry to complete this session. Without one (the
    // default) any callback of the scheme does; with one, a callback carrying another state (an
    // old browser tab, a link made up to look like one) is ignored and logged.
    void setExpectedState(const QString &state) { m_expectedState = state; }
    // How long start() waits before ending as Cancelled; zero or less waits without limit.
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    bool isWaiting() const { return m_state == State::Waiting; }
    QUrl authUrl() const { return m_authUrl; }
    QString callbackScheme() const { return m_callbackScheme; }

    // Hands an opened URL to the newest waiting session whose callback scheme it carries (and
    // whose expected state, if it has one, the URL carries). True when a session took it.
    static bool deliverCallback(const QUrl &url);

    // Tests replace the system browser; an empty opener restores it.
    static void setOpener(Opener opener);

    // True for a non-empty RFC 3986 scheme: a letter, then letters, digits, "+", "-" or ".".
    static bool isUsableScheme(const QString &scheme);

private:
    enum class State { Idle, Waiting, Done };
    void finish(const Result &result);
    bool accepts(const QUrl &url) const;

    QUrl m_authUrl;
    QString m_callbackScheme;
    QString m_expectedState;
    Completion m_completion;
    State m_state = State::Idle;
    LoopbackRedirect *m_loopback = nullptr;
    std::chrono::milliseconds m_timeLimit{0};
    QTimer *m_timer = nullptr;
};

} // namespace sorvane
