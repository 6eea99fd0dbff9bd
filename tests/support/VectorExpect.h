#pragma once

#include "platform/core/Vector.h"

#include <gtest/gtest.h>

namespace vx::test {

// Two points close per axis; a miss names the axis.
inline void expectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace vx::test
