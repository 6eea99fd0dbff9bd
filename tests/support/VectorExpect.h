#pragma once

#include "platform/core/Vector.h"

#include <gtest/gtest.h>

namespace vx::test {

// Two points close per axis; a miss names the axis, and what the caller says it is.
inline void expectNear(Vector3 a, Vector3 b, float tol = 1e-4f, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}
inline void expectNear(Vector3 a, Vector3 b, const char* what) {
    expectNear(a, b, 1e-4f, what);
}

} // namespace vx::test
