#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace sorvane {

// The desktop's web authentication session: opens the authorisation address in the system
// browser and completes when a URL with the callback scheme reaches the app (through the app's
// URL delivery calling deliverCallback), or when the listener cancels it from the app.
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

    bool isWaiting() const { return m_state == State::Waiting; }
    QUrl authUrl() const { return m_authUrl; }
    QString callbackScheme() const { return m_callbackScheme; }

    // Hands an opened URL to the newest waiting session whose callback scheme it carries.
    // True when a session took it.
    static bool deliverCallback(const QUrl &url);

    // Tests replace the system browser; an empty opener restores it.
    static void setOpener(Opener opener);

    // True for a non-empty RFC 3986 scheme: a letter, then letters, digits, "+", "-" or ".".
    static bool isUsableScheme(const QString &scheme);

private:
    enum class State { Idle, Waiting, Done };
    void finish(const Result &result);

    QUrl m_authUrl;
    QString m_callbackScheme;
    Completion m_completion;
    State m_state = State::Idle;
};

} // namespace sorvane
