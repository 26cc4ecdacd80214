/*
 * Turns a spring's response and damping fraction into the per-step spring and damping values that
 * SpringAnimation uses.
 */
#include "Motion.h"

#include <cmath>
#include <numbers>

namespace sorvane {

SpringSpec SpringSpec::make(double response, double dampingFraction)
{
    constexpr double step = 0.016;   // SpringAnimation's fixed step
    SpringSpec s;
    // A zero or negative response would divide by zero below, so it becomes 0.5 s.
    s.response = response > 0 ? response : 0.5;
    s.dampingFraction = dampingFraction;
    const double omega = 2 * std::numbers::pi / s.response;
    s.spring = omega * omega * step;
    // Capped at 1 so one step never removes more than all of the velocity. For example, 0.3 s at
    // 0.6 gives omega ≈ 20.94 and damping ≈ 0.40.
    s.damping = std::min(1.0, 2 * omega * dampingFraction * step);
    return s;
}

} // namespace sorvane
