/*
 * Stands in for haptic hardware by appending a Feedback value for each request to one process-wide
 * list. recorded and clearRecorded read and reset that same list, which keeps only the newest 256
 * entries.
 */
#include "platform/haptics/Haptics.h"

namespace sorvane {
namespace {
constexpr qsizetype kKept = 256;

QList<Haptics::Feedback> &calls()
{
    static QList<Haptics::Feedback> list;
    return list;
}

void record(Haptics::Feedback feedback)
{
    auto &list = calls();
    // At capacity the oldest entry goes first: the 257th call drops entry one and the size stays
    // 256.
    if (list.size() >= kKept)
        list.removeFirst();
    list.append(feedback);
}
} // namespace

void Haptics::light() { record(Feedback::Light); }
void Haptics::medium() { record(Feedback::Medium); }
void Haptics::selection() { record(Feedback::Selection); }

void Haptics::notification(Type type)
{
    // Each notification Type maps onto the Feedback of the same name.
    switch (type) {
    case Type::Success: record(Feedback::Success); break;
    case Type::Warning: record(Feedback::Warning); break;
    case Type::Error: record(Feedback::Error); break;
    }
}

QList<Haptics::Feedback> Haptics::recorded() { return calls(); }
void Haptics::clearRecorded() { calls().clear(); }

} // namespace sorvane
