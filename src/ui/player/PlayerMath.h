#pragma once

#include "services/LyricsService.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvane {

// The arithmetic of the now-playing screen and its sheets: where a touch lands on the seek and
// volume bars, where a seek goes, which lyric line is due, when a drag closes the screen.
namespace playermath {

// A downward drag further than this closes the now-playing screen; exactly this springs back.
inline constexpr double dismissDistance = 140;
// A drag moves the screen only once the finger has travelled this far.
inline constexpr double dragMinimumDistance = 10;
// The highlighted lyric line runs this far ahead of the reported position.
inline constexpr double lyricLead = 0.3;

// x / width clamped to 0...1; not-a-number and negatives give 0, a zero width gives 1 for x > 0.
double fractionAt(double x, double width);
// The same on a 0...100 scale.
double volumeAt(double x, double width);
// Width of a bar's fill: fraction × width, never negative nor wider than the bar.
double fillWidth(double fraction, double width);
// Leading edge of a knob of side `knob`, centred on the end of the fill where it can be and
// never leaving the bar.
double knobOffset(double fraction, double width, double knob);

// Seconds a released scrub goes to: a duration up to 1 s (0 while unknown) counts as 1 s.
// None when the result would not be a finite time.
std::optional<double> scrubTarget(double fraction, double duration);
// Seconds a tapped lyric line goes to; none while the duration is not known (0 or less).
std::optional<double> lyricSeekTarget(double lineTime, double duration);
// Index of the line being sung at `currentTime` (sorted lines; the last of equal times wins),
// or -1 before the first line is due.
int currentLyricIndex(const QList<LyricLine> &lines, double currentTime);

bool dragBegins(double dx, double dy);
bool dragDismisses(double translation);

} // namespace playermath

// QML face of the functions above, for bindings over notifying properties.
class PlayerMath : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double dismissDistance READ dismissDistance CONSTANT)
    Q_PROPERTY(double dragMinimumDistance READ dragMinimumDistance CONSTANT)
public:
    using QObject::QObject;

    static double dismissDistance() { return playermath::dismissDistance; }
    static double dragMinimumDistance() { return playermath::dragMinimumDistance; }

    Q_INVOKABLE static double fractionAt(double x, double width) { return playermath::fractionAt(x, width); }
    Q_INVOKABLE static double volumeAt(double x, double width) { return playermath::volumeAt(x, width); }
    Q_INVOKABLE static double fillWidth(double fraction, double width) { return playermath::fillWidth(fraction, width); }
    Q_INVOKABLE static bool dragBegins(double dx, double dy) { return playermath::dragBegins(dx, dy); }
    Q_INVOKABLE static double knobOffset(double fraction, double width, double knob)
    {
        return playermath::knobOffset(fraction, width, knob);
    }
    // A position as the screen's time labels show it ("0:00" at the start).
    Q_INVOKABLE static QString playbackTime(double seconds);
};

} // namespace sorvane
