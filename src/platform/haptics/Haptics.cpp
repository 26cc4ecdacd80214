#include "platform/haptics/Haptics.h"

namespace sorvane {
namespace {
thread_local Haptics::Recorder *g_recorder = nullptr;

void fire(Haptics::Kind kind, Haptics::Type type = Haptics::Type::success)
{
    // "Prepare, then fire at once": a desktop has no generator to warm up.
    if (g_recorder)
        g_recorder->events.append({kind, type});
}
} // namespace

void Haptics::light() { fire(Kind::light); }
void Haptics::medium() { fire(Kind::medium); }
void Haptics::selection() { fire(Kind::selection); }
void Haptics::notification(Type type) { fire(Kind::notification, type); }

Haptics::Recorder::Recorder()
    : m_previous(g_recorder)
{
    g_recorder = this;
}

Haptics::Recorder::~Recorder()
{
    g_recorder = m_previous;
}

} // namespace sorvane
