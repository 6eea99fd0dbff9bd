#pragma once

#include "platform/core/Quaternion.h"

#include <cstddef>

namespace vx {

// Many rotations at once, each bit for bit what the one-at-a-time call gives.
struct QuaternionBatch {
    // out[i] = Quaternion::lookRotation(forward[i], Vector3::up()). Forwards level with the
    // ground (the common case of things turning as they move over it) go four at a time.
    static void lookRotationUp(const Vector3* forward, Quaternion* out, size_t count);
};

} // namespace vx
