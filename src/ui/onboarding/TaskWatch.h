#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace sorvane::onboarding {

// How an account operation ended, as the screens read it from the task AppState returned:
// `result` (true for a success; for the confirmation check, whether the address is
// confirmed), `error` (the text to show, empty for none) and `cancelled` (a sign-in the
// listener gave up: nothing is shown).
struct TaskOutcome {
    bool result = false;
    QString error;
    bool cancelled = false;
    // The system's sign-in service failed (no credential came), not the account work.
    bool platformFailure = false;
};

// Calls `done` once, on the main thread and never inside this call, when `task` reports
// `finished()`; not at all once `context` is gone. Any QObject with that signal and the
// properties `result`, `error` and `cancelled` will do, so screens can be driven by a stand-in
// state. No task (the state lacks the operation) counts as a failure without text.
void whenFinished(QObject *task, QObject *context, std::function<void(const TaskOutcome &)> done);

// Reads the outcome properties of a finished task.
TaskOutcome outcomeOf(const QObject *task);

} // namespace sorvane::onboarding
