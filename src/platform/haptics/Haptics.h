#pragma once

#include <QList>
#include <QObject>

namespace sorvane {

// Touch feedback. A desktop has no feedback motor, so every call only leaves a record that
// tests read; the newest entries are kept so a long session does not grow the list forever.
class Haptics {
    Q_GADGET
public:
    enum class Type { Success, Warning, Error };
    Q_ENUM(Type)

    // What a call asked for, in the order the calls came.
    enum class Feedback { Light, Medium, Selection, Success, Warning, Error };
    Q_ENUM(Feedback)

    static void light();
    static void medium();
    static void selection();
    static void notification(Type type);

    static QList<Feedback> recorded();
    static void clearRecorded();
};

} // namespace sorvane
