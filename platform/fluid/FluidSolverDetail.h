#pragma once

#include "platform/fluid/FluidSolver.h"

#include <algorithm>
#include <cmath>

namespace vx {

// Collider state inside the solver: its pose at the start and end of the current substep as
// rotation matrices (local = R^T (p - t)) and its swept bounds in solver space.
struct FluidSolver::Collider {
    bool used = false;
    FluidShape shape;
    float friction = 0.2f;
    float restitution = 0.0f;
    FluidPose from, to;
    FluidMatrix3 ra, rb;
    Vector3 ta, tb;
    Vector3 localLo, localHi;
    Vector3 worldLo, worldHi;
};

inline bool FluidSolver::inFreeBox(int chunk, Vector3 p) const {
    const float* f = &chunkFree_[static_cast<size_t>(chunk) * 6];
    return p.x > f[0] && p.y > f[1] && p.z > f[2] && p.x < f[3] && p.y < f[4] && p.z < f[5];
}

inline void FluidSolver::collide(int chunk, Vector3 a, Vector3& b, float dt) {
    if (inFreeBox(chunk, a) && inFreeBox(chunk, b)) return;
    collideNear(chunk, a, b, dt);
}

namespace fluid_detail {

inline FluidMatrix3 toMatrix(Quaternion q) {
    q = q.normalized();
    float x = q.x, y = q.y, z = q.z, w = q.w;
    return {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), 2 * (x * y + z * w),
             1 - 2 * (x * x + z * z), 2 * (y * z - x * w), 2 * (x * z - y * w), 2 * (y * z + x * w),
             1 - 2 * (x * x + y * y)}};
}

inline Vector3 apply(const FluidMatrix3& r, Vector3 p) {
    return {r.m[0] * p.x + r.m[1] * p.y + r.m[2] * p.z, r.m[3] * p.x + r.m[4] * p.y + r.m[5] * p.z,
            r.m[6] * p.x + r.m[7] * p.y + r.m[8] * p.z};
}

inline Vector3 applyTransposed(const FluidMatrix3& r, Vector3 p) {
    return {r.m[0] * p.x + r.m[3] * p.y + r.m[6] * p.z, r.m[1] * p.x + r.m[4] * p.y + r.m[7] * p.z,
            r.m[2] * p.x + r.m[5] * p.y + r.m[8] * p.z};
}

} // namespace fluid_detail
} // namespace vx
