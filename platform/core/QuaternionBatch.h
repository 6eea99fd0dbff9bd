#pragma once

#include "platform/core/Quaternion.h"

#include <cstddef>

namespace vx {

// Many level turns at once, each bit for bit what the one-at-a-time call gives.
struct QuaternionBatch {
    // The turn about the up axis that looks along a level forward (y = ±0), in closed form:
    // q = (0, fx, 0, |f| + fz) / |..| (or its half-angle twin (0, |f| - fz, 0, fx) when facing
    // back, where the first loses precision). Two roots and one division instead of the full
    // look rotation; agrees with lookRotation(forward) to rounding, with the same sign, and is
    // exactly level (x = z = 0). Forwards that are not level, not finite or too short to give a
    // direction take lookRotation(forward) itself.
    static Quaternion yawLookRotation(Vector3 forward);
    // out[i] = yawLookRotation(forward[i]), bit for bit, four at a time.
    static void yawLookRotations(const Vector3* forward, Quaternion* out, size_t count);
};

} // namespace vx
