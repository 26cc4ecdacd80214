#include "TaskWatch.h"

#include "state/AuthTask.h"

#include <QMetaMethod>
#include <QPointer>
#include <QTimer>
#include <QVariant>

namespace sorvane::onboarding {
namespace {

// Listens for one finished() of a task it does not know the type of.
class TaskListener : public QObject {
    Q_OBJECT
public:
    TaskListener(QObject *task, QObject *context, std::function<void(const TaskOutcome &)> done)
        : QObject(context), m_task(task), m_done(std::move(done))
    {
    }

public slots:
    void report()
    {
        if (m_reported)
            return;
        m_reported = true;
        const TaskOutcome outcome = m_task ? outcomeOf(m_task) : TaskOutcome{};
        auto done = std::move(m_done);
        deleteLater();
        done(outcome);
    }

private:
    QPointer<QObject> m_task;
    std::function<void(const TaskOutcome &)> m_done;
    bool m_reported = false;
};

} // namespace

TaskOutcome outcomeOf(const QObject *task)
{
    TaskOutcome out;
    if (!task)
        return out;
    out.result = task->property("result").toBool();
    out.error = task->property("error").toString();
    out.cancelled = task->property("cancelled").toBool();
    // The state's own tasks tell which side failed; stand-ins may say so by a property.
    if (const auto *own = qobject_cast<const AuthTask *>(task))
        out.platformFailure = own->failure() && own->failure()->source == AuthFailure::Source::AppleID;
    else
        out.platformFailure = task->property("platformFailure").toBool();
    return out;
}

void whenFinished(QObject *task, QObject *context, std::function<void(const TaskOutcome &)> done)
{
    auto *listener = new TaskListener(task, context, std::move(done));
    const QMetaMethod slot = listener->metaObject()->method(listener->metaObject()->indexOfSlot("report()"));
    const int signalIndex = task ? task->metaObject()->indexOfSignal("finished()") : -1;
    const QVariant running = task ? task->property("running") : QVariant();
    if (signalIndex < 0 || (running.isValid() && !running.toBool())) {
        // Nothing to wait for: report on the next turn, as a real task would.
        QTimer::singleShot(0, listener, &TaskListener::report);
        return;
    }
    QObject::connect(task, task->metaObject()->method(signalIndex), listener, slot, Qt::SingleShotConnection);
    // A task that dies unfinished (its owner went first) takes the listener with it.
    QObject::connect(task, &QObject::destroyed, listener, &QObject::deleteLater);
}

} // namespace sorvane::onboarding

#include "TaskWatch.moc"
