#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Matrix4x4.h"

#include <cmath>

namespace vx::gl {

// The clip-space planes of a view-projection matrix (left, right, bottom, top, near, far),
// unnormalised, inside where positive.
struct GlViewVolume {
    Vector4 planes[6];

    explicit GlViewVolume(const Matrix4x4& vp) {
        auto row = [&](int r) {
            return Vector4{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)};
        };
        Vector4 w = row(3);
        for (int axis = 0; axis < 3; ++axis) {
            Vector4 r = row(axis);
            planes[axis * 2] = w + r;
            planes[axis * 2 + 1] = w - r;
        }
    }
    bool sees(const Bounds& b) const {
        Vector3 c = b.center, e = b.extents();
        for (const Vector4& p : planes) {
            float reach = std::fabs(p.x) * e.x + std::fabs(p.y) * e.y + std::fabs(p.z) * e.z;
            if (p.x * c.x + p.y * c.y + p.z * c.z + p.w + reach < 0) return false;
        }
        return true;
    }
};

} // namespace vx::gl
