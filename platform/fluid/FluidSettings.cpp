/*
 * Checks fluid parameters in a fixed order and returns the first problem as text, so later ones
 * stay unreported. On a problem, the solver's constructor falls back to the defaults, while its
 * setSettings keeps the current values.
 */
#include "platform/fluid/FluidSettings.h"

#include <cmath>

namespace vx {

std::string FluidSettings::validate() const {
    auto finite = [](float v) { return std::isfinite(v); };
    // The comparison is negated so that NaN, which fails every ordered comparison, is refused too;
    // the finite test then stops infinity.
    if (!(spacing > 0) || !finite(spacing)) return "spacing must be positive";
    if (!(radius > 0) || !finite(radius)) return "radius must be positive";
    if (!(kernelScale >= 1.0f) || !(kernelScale <= 4.0f)) return "kernel scale must be in [1, 4]";
    if (!(restDensity > 0) || !finite(restDensity)) return "rest density must be positive";
    if (pressure != FluidPressure::Jacobi && pressure != FluidPressure::Grid)
        return "unknown pressure solve";
    if (iterations <= 0) return "iterations must be positive";
    // The solver divides the time step by this count.
    if (substeps <= 0) return "substeps must be positive";
    if (!(warmStart >= 0 && warmStart <= 0.6f)) return "warm start must be in [0, 0.6]";
    if (!(viscosity >= 0 && viscosity <= 1)) return "viscosity must be in [0, 1]";
    if (!(cohesion >= 0) || !finite(cohesion)) return "cohesion must not be negative";
    if (!(artificialPressure >= 0) || !finite(artificialPressure))
        return "artificial pressure must not be negative";
    if (!finite(gravity.x) || !finite(gravity.y) || !finite(gravity.z))
        return "gravity must be finite";
    if (!(damping >= 0) || !finite(damping)) return "damping must not be negative";
    // Zero passes: the solver then derives the limit, 0.075 / 0.01 = 7.5 m/s for a 0.01 s substep.
    if (!(maxSpeed >= 0) || !finite(maxSpeed)) return "max speed must not be negative";
    if (!(contactOffset >= 0) || !finite(contactOffset))
        return "contact offset must not be negative";
    if (capacity <= 0) return "capacity must be positive";
    if (threadCount < 0) return "thread count must not be negative";
    return {};
}

} // namespace vx
