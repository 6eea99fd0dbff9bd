/*
 * Finds the current engine's lighting and fog settings and turns a distance into the share of
 * surface colour that fog leaves.
 */
#include "platform/render/RenderSettings.h"

#include "platform/core/Mathf.h"

#include <cmath>

namespace vx {

RenderSettings* RenderSettings::current() {
    Engine* e = Engine::current();
    return e ? &of(*e) : nullptr;
}

float RenderSettings::fogFactor(float distance) const {
    if (!fog) return 1.0f;
    switch (fogMode) {
    case FogMode::Linear: {
        float span = fogEndDistance - fogStartDistance;
        // A zero or reversed range has no slope to divide by, so fog becomes a hard step at the
        // end distance.
        if (span <= 0.0f) return distance < fogEndDistance ? 1.0f : 0.0f;
        return Mathf::clamp01((fogEndDistance - distance) / span);
    }
    case FogMode::Exponential:
        return Mathf::clamp01(std::exp(-fogDensity * distance));
    case FogMode::ExponentialSquared: {
        float d = fogDensity * distance;
        return Mathf::clamp01(std::exp(-d * d));
    }
    }
    return 1.0f;
}

} // namespace vx
