/*
 * Returns freed heap memory to the system under glibc. boundArenas caps malloc's arenas unless the
 * environment already does, and trimSoon runs malloc_trim on the thread pool. IdleTrimmer runs a
 * callback after a quiet period following input, no more often than a set spacing.
 * returnFreedMemory wires these together: a trim 3 s after each window's first frame, then idle
 * clean-ups 2 s after input and at least 10 s apart. Without glibc, the arena cap and trim do
 * nothing.
 */
#include "platform/memory/MemoryReturn.h"
#include "platform/artwork/ArtworkLoader.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace sorvane::memory {

bool arenasBoundByEnvironment()
{
    // An arena limit already set by the environment is left alone.
    if (qEnvironmentVariableIsSet("MALLOC_ARENA_MAX"))
        return true;
    // "name=value" pairs separated by colons; a later pair of the same name wins, so any counts.
    const QByteArray tunables = qgetenv("GLIBC_TUNABLES");
    // Example: "glibc.malloc.arena_max=2:glibc.malloc.tcache_count=0" returns true.
    for (const QByteArray &pair : tunables.split(':'))
        if (pair.startsWith("glibc.malloc.arena_max="))
            return true;
    return false;
}

void boundArenas()
{
#ifdef __GLIBC__
    if (arenasBoundByEnvironment())
        return;
    mallopt(M_ARENA_MAX, kArenas);
#endif
}

void trimSoon()
{
#ifdef __GLIBC__
    // Runs on a pool thread so the GUI thread does not wait for the trim.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

IdleTrimmer::IdleTrimmer(std::chrono::milliseconds quiet, std::function<void()> trim,
                         std::chrono::milliseconds spacing, QObject *parent)
    : QObject(parent), m_trim(std::move(trim)), m_quiet(quiet), m_spacing(spacing)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &IdleTrimmer::fire);
}

void IdleTrimmer::nudge()
{
    // Restarting on each nudge moves the firing to quiet after the latest one.
    m_timer.start(m_quiet);
}

void IdleTrimmer::fire()
{
    // Example: spacing 10 s and the last trim 4 s ago rearm the timer for 6 s instead of trimming.
    if (m_sinceTrim.isValid() && !m_sinceTrim.hasExpired(m_spacing.count())) {
        m_timer.start(m_spacing - std::chrono::milliseconds(m_sinceTrim.elapsed()));
        return;
    }
    // Started before the callback, so the spacing counts from the start of the trim.
    m_sinceTrim.start();
    m_trim();
}

bool IdleTrimmer::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::TouchEnd:
    case QEvent::Wheel:
        nudge();
        break;
    // Only Quick items count, so other deferred deletions do not restart the wait.
    case QEvent::DeferredDelete:
        // Screens, pages and sheets leave through deleteLater.
        if (watched->isQuickItemType())
            nudge();
        break;
    default:
        break;
    }
    // Only watches; no event is consumed.
    return QObject::eventFilter(watched, event);
}

void returnFreedMemory(QQmlApplicationEngine *engine)
{
    // The single-shot connection reacts to the first frame only, trimming what start-up freed 3 s
    // later.
    for (QObject *root : engine->rootObjects())
        if (auto *window = qobject_cast<QQuickWindow *>(root))
            QObject::connect(window, &QQuickWindow::frameSwapped, window,
                             [] { QTimer::singleShot(std::chrono::seconds(3), qApp, trimSoon); },
                             Qt::SingleShotConnection);
    // At a pause the script engine collects what closed screens left, the types no screen uses
    // any more and the covers no item shows are dropped, before the allocator's free pages go
    // back.
    auto *idle = new IdleTrimmer(std::chrono::seconds(2), [engine] {
        engine->collectGarbage();
        engine->trimComponentCache();
        artwork::releaseUnshown();
        trimSoon();
    }, std::chrono::seconds(10), engine);
    // An application-wide filter sees input for every object.
    qApp->installEventFilter(idle);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::applicationStateChanged, idle, [idle](Qt::ApplicationState state) {
            // Going inactive or hidden counts as a pause.
            if (state != Qt::ApplicationActive)
                idle->nudge();
        });
}

} // namespace sorvane::memory
