/*
 * Compares a fast level turn with the general look rotation over hand-picked and seeded random
 * forwards. Level ones have to agree to rounding and the rest bit for bit. The array form is then
 * held to the single form over both groups together.
 */
#include "platform/core/QuaternionBatch.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace vx;

namespace {

// Unlike a numeric comparison, this tells -0 from 0 and accepts NaNs with the same bits.
bool sameBits(Quaternion a, Quaternion b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The closed-form level turn against the full look rotation: the same rotation and sign to
// rounding, exactly level, of unit length, and pointing along the forward; the four-lane form
// gives its bits. Forwards it does not take must give lookRotation's own bits.
TEST(QuaternionBatchTest, YawLookRotationIsTheLevelLookRotationToRounding) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Vector3> level = {
        {0, 0, 1},          {-0.0f, -0.0f, 1},  {1, 0, 0},           {-1, -0.0f, 0},
        {0, 0, -1},         {1e-7f, 0, -1},     {-1e-7f, 0, -1},     {0.3f, 0, -1},
        {-0.9f, 0, -0.2f},  {0.866f, 0, -0.5f}, {-0.866f, 0, -0.5f}, {3e-5f, 0, 1e-5f},
        {1e17f, 0, -1e17f}, {2, 0, 2},          {-2, -0.0f, 2},
    };
    Random rnd(7);
    for (int i = 0; i < 4000; ++i) {
        float a = rnd.range(0.0f, 6.2831853f);
        float len = rnd.range(0.01f, 3.0f);
        // Lengths vary because the input need not be normalized, and every third y is -0, which
        // still counts as level.
        level.push_back({std::sin(a) * len, i % 3 ? 0.0f : -0.0f, std::cos(a) * len});
    }
    for (Vector3 v : level) {
        const Quaternion q = QuaternionBatch::yawLookRotation(v);
        const Quaternion want = Quaternion::lookRotation(v);
        SCOPED_TRACE(testing::Message() << "forward (" << v.x << ", " << v.y << ", " << v.z << ")");
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
        // Compared part by part, since q and -q are the same rotation but only one has the
        // expected sign.
        EXPECT_NEAR(q.y, want.y, 3e-7f);
        EXPECT_NEAR(q.w, want.w, 3e-7f);
        EXPECT_NEAR(q.y * q.y + q.w * q.w, 1.0f, 1e-6f);
        const Vector3 f = q * Vector3::forward(), n = v.normalized();
        EXPECT_NEAR(f.x, n.x, 1e-6f);
        EXPECT_NEAR(f.z, n.z, 1e-6f);
    }
    // Too short, too long (1e20 squared exceeds the float range), not finite, or with a y other
    // than 0, even 1e-30.
    std::vector<Vector3> others = {
        {0, 0, 0},   {1e-6f, 0, 1e-6f},    {1e20f, 0, 1e20f},  {3e19f, 0, -1}, {inf, 0, 1},
        {1, 0, nan}, {0.5f, 1e-30f, 0.5f}, {0.2f, 0.7f, 0.1f}, {0, 1, 0},      {0, -3, 0},
    };
    for (Vector3 v : others)
        EXPECT_TRUE(sameBits(QuaternionBatch::yawLookRotation(v), Quaternion::lookRotation(v)))
            << "forward (" << v.x << ", " << v.y << ", " << v.z << ")";

    std::vector<Vector3> all = level;
    all.insert(all.end(), others.begin(), others.end());
    std::vector<Quaternion> out(all.size());
    // The 4025 forwards give lengths of 4025 down to 4022, which leave 1, 0, 3 and 2 over after
    // groups of four. Shifting the start also moves each value to another lane.
    for (size_t offset = 0; offset < 4; ++offset) {
        const size_t n = all.size() - offset;
        QuaternionBatch::yawLookRotations(all.data() + offset, out.data(), n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(sameBits(out[i], QuaternionBatch::yawLookRotation(all[i + offset])))
                << "lane " << i << " at offset " << offset;
    }
}

} // namespace
