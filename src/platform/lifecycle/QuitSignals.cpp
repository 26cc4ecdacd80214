/*
 * Uses a self-pipe to turn termination signals into a normal quit. The handler writes the signal
 * number as one byte to a non-blocking pipe. A QSocketNotifier on the read end runs drain on the
 * main thread, which logs, emits received and quits the event loop. The pipe and the earlier
 * handlers are file-scope globals, so only one instance may exist at a time, and the destructor
 * restores the earlier handlers before closing the pipe.
 */
#include "platform/lifecycle/QuitSignals.h"

#include "platform/log/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace sorvane {
namespace {

// Index i here pairs with g_previous[i].
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[3];

void onSignal(int signal)
{
    // write may change errno, so it is restored for the code the signal interrupted.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // On a full non-blocking pipe the byte is dropped instead of blocking inside the handler.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1); // async-signal-safe
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    Q_ASSERT(g_pipe[0] < 0);
    // O_NONBLOCK lets drain's read loop end when the pipe is empty; O_CLOEXEC keeps the
    // descriptors out of child processes.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        log::write(QStringLiteral("[App] Cannot watch for quit signals"));
        // No handlers are installed and m_notifier stays null, so the destructor does nothing.
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::drain);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls in the main code resume instead of failing.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    // Handlers are restored before the pipe closes, so a late signal cannot write to a closed
    // descriptor.
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitSignals::drain()
{
    unsigned char byte = 0;
    int last = 0;
    // Empties everything queued, so several signals cause one quit that reports the last one.
    // Example: SIGINT then SIGTERM gives 15.
    while (::read(g_pipe[0], &byte, 1) == 1)
        last = byte;
    // Zero means nothing was read; no signal has number zero.
    if (last == 0)
        return;
    log::write(QStringLiteral("[App] Signal %1: saving and quitting").arg(last));
    emit received(last);
    QCoreApplication::quit();
}

} // namespace sorvane
