/*
 * Pure arithmetic for the now-playing screen: it maps touch positions to fractions and volumes,
 * maps fractions to fill and knob geometry, and turns fractions or lyric times into seek targets.
 * Each function guards against NaN, infinities and out-of-range input. The namespace functions
 * hold the logic, and the PlayerMath singleton here only forwards a time to the playback
 * formatter.
 */
#include "PlayerMath.h"

#include "playback/PlayerController.h"

#include <algorithm>
#include <cmath>

namespace sorvane::playermath {

double fractionAt(double x, double width)
{
    // A zero width gives +inf for x > 0, which is clamped to 1. It gives NaN for x = 0 and -inf
    // for x < 0, and the check below turns both into 0.
    double f = x / width;
    if (!(f >= 0))
        f = 0;
    return std::min(f, 1.0);
}

double volumeAt(double x, double width)
{
    // For example, x = 75 on a 300-wide bar gives 25.
    double v = x / width * 100;
    if (!(v >= 0))
        v = 0;
    return std::min(v, 100.0);
}

double fillWidth(double fraction, double width)
{
    const double w = fraction * width;
    if (!(w >= 0))
        return 0;
    // The max(width, 0) keeps a negative width from producing a negative result; for example,
    // fraction 1.5 on a width of 200 gives 200.
    return std::min(w, std::max(width, 0.0));
}

double knobOffset(double fraction, double width, double knob)
{
    // The knob is centred on the fill's end, then capped so its far edge stays at the bar's end.
    // With width 200 and knob 20, fraction 0.5 gives 90 and fraction 1 gives 180, not 190; the
    // zero floor wins when the knob is wider than the bar.
    const double x = std::min(fraction * width - knob / 2, width - knob);
    return x >= 0 ? x : 0;
}

std::optional<double> scrubTarget(double fraction, double duration)
{
    // Unlike fractionAt, a NaN or infinite fraction here means the start.
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // A duration of 0 or 0.4 counts as 1 s, so fraction 0.5 goes to 0.5 s. An infinite duration
    // makes the product infinite or NaN, which the check below catches.
    const double seconds = f * std::max(duration, 1.0);
    if (!std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

std::optional<double> lyricSeekTarget(double lineTime, double duration)
{
    if (!(duration > 0))
        return std::nullopt;
    // (time / duration) × max(duration, 1), without the rounding of the round trip when the
    // song is longer than a second: then it is the line's own time.
    const double seconds = duration >= 1 ? lineTime : lineTime / duration;
    if (!std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

int currentLyricIndex(const QList<LyricLine> &lines, double currentTime)
{
    // Searching from the end returns the last line whose time has come. For example, with lines at
    // 0, 5 and 10 and a time of 4.8, index 1 is picked because 4.8 + 0.3 reaches 5.
    const double t = currentTime + lyricLead;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).time <= t)
            return int(i);
    }
    return -1;
}

bool dragBegins(double dx, double dy)
{
    return std::hypot(dx, dy) >= dragMinimumDistance;
}

bool dragDismisses(double translation)
{
    return translation > dismissDistance;
}

} // namespace sorvane::playermath

namespace sorvane {

QString PlayerMath::playbackTime(double seconds)
{
    return formatPlaybackTime(seconds);
}

} // namespace sorvane
