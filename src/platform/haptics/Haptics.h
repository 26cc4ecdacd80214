#pragma once

#include <QList>

namespace sorvane {

// Stand-in for the phone's haptic feedback generators: nothing to feel on the desktop,
// but every firing is recorded while a Recorder is alive so tests can see it.
class Haptics {
public:
    enum class Type { success, warning, error };
    enum class Kind { light, medium, selection, notification };

    struct Event {
        Kind kind;
        Type type = Type::success;   // meaningful for notification only
        bool operator==(const Event &) const = default;
    };

    static void light();
    static void medium();
    static void selection();
    static void notification(Type type = Type::success);

    // Records the feedback fired on this thread for its lifetime (the innermost one wins).
    class Recorder {
    public:
        Recorder();
        ~Recorder();
        Recorder(const Recorder &) = delete;
        Recorder &operator=(const Recorder &) = delete;

        QList<Event> events;

    private:
        Recorder *m_previous;
    };
};

} // namespace sorvane
