#include "platform/memory/MemoryReturn.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QThreadPool>

#include <malloc.h>

namespace sorvane::memory {

void boundArenas()
{
    if (qEnvironmentVariableIsSet("MALLOC_ARENA_MAX"))
        return;
    mallopt(M_ARENA_MAX, kArenas);
}

void trimSoon()
{
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
}

IdleTrimmer::IdleTrimmer(std::chrono::milliseconds quiet, std::function<void()> trim, QObject *parent)
    : QObject(parent), m_trim(std::move(trim))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(quiet);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_trim(); });
}

void IdleTrimmer::nudge()
{
    m_timer.start();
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
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void returnFreedMemory(QQmlApplicationEngine *engine)
{
    for (QObject *root : engine->rootObjects())
        if (auto *window = qobject_cast<QQuickWindow *>(root))
            QObject::connect(window, &QQuickWindow::frameSwapped, window,
                             [] { QTimer::singleShot(std::chrono::seconds(3), qApp, trimSoon); },
                             Qt::SingleShotConnection);
    auto *idle = new IdleTrimmer(std::chrono::seconds(2), trimSoon, engine);
    qApp->installEventFilter(idle);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::applicationStateChanged, idle, [idle](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                idle->nudge();
        });
}

} // namespace sorvane::memory
