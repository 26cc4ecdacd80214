/*
 * Records each session request as a text entry, in call order, and reports success for every one.
 */
#include "platform/audio/AudioSession.h"

namespace sorvane {

AudioSession &AudioSession::shared()
{
    static AudioSession session;
    return session;
}

bool AudioSession::setCategory(Category category)
{
    // Category has only the playback case.
    switch (category) {
    case Category::playback:
        m_calls.append(QStringLiteral("setCategory(playback)"));
        break;
    }
    return true;
}

bool AudioSession::setActive(bool active)
{
    m_calls.append(active ? QStringLiteral("setActive(true)") : QStringLiteral("setActive(false)"));
    return true;
}

} // namespace sorvane
