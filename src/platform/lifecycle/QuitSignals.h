#pragma once

#include <QObject>

class QSocketNotifier;

namespace sorvane {

// SIGTERM, SIGINT and SIGHUP (log-out, shut-down, Ctrl-C) end the event loop the normal way, so
// that everything listening to aboutToQuit writes what is pending. The handler only writes a
// byte to a pipe; the quit happens on the main thread when the loop reads it.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers for the life of the object (one at a time).
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    void received(int signal);

private:
    void drain();
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace sorvane
