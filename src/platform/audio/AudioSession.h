#pragma once

#include <QStringList>

namespace sorvane {

// The output session the player's sound plays through. The desktop needs no set-up, so this
// does nothing but remember what was asked of it, which tests read back.
class AudioSession {
public:
    enum class Category { playback };

    static AudioSession &shared();

    // Both answer whether the step succeeded; on the desktop they always do.
    bool setCategory(Category category);
    bool setActive(bool active);

    const QStringList &calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

private:
    QStringList m_calls;
};

} // namespace sorvane
