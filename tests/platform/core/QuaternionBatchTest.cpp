#include "platform/core/QuaternionBatch.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace vx;

namespace {

bool sameBits(Quaternion a, Quaternion b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every lane, fast or not, must carry the bits of the one-at-a-time call: the game's replays
// compare state dumps byte for byte.
TEST(QuaternionBatchTest, LookRotationUpMatchesTheSingleCallBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Vector3> f = {
        {0, 0, 1},
        {0, -0.0f, 1},
        {-0.0f, 0, 1},
        {0, 0, -0.0f},
        {1, 0, 0},
        {-1, -0.0f, 0},
        {0, 0, -1},
        {0.3f, 0, -1},
        {-0.9f, 0, -0.2f},
        {1e-6f, 0, 1e-6f},
        {3e-6f, 0, 1e-5f},
        {1e20f, 0, 1e20f},
        {3e19f, 0, -1},
        {inf, 0, 1},
        {1, 0, nan},
        {0, 0, 0},
        {0.5f, 1e-30f, 0.5f},
        {0.2f, 0.7f, 0.1f},
        {0, 1, 0},
        {0, -3, 0},
        {2, 0, 2},
        {-2, -0.0f, 2},
    };
    // Level forwards all the way round, with the magnitudes a turning bee hands over.
    Random rnd(7);
    for (int i = 0; i < 4000; ++i) {
        float a = rnd.range(0.0f, 6.2831853f);
        float len = rnd.range(0.01f, 3.0f);
        f.push_back({std::sin(a) * len, i % 3 ? 0.0f : -0.0f, std::cos(a) * len});
    }
    std::vector<Quaternion> out(f.size());
    // Odd counts and offsets too, so the tail and every lane position get each case.
    for (size_t offset = 0; offset < 4; ++offset) {
        const size_t n = f.size() - offset;
        QuaternionBatch::lookRotationUp(f.data() + offset, out.data(), n);
        for (size_t i = 0; i < n; ++i) {
            const Vector3 v = f[i + offset];
            const Quaternion want = Quaternion::lookRotation(v);
            ASSERT_TRUE(sameBits(out[i], want))
                << "forward (" << v.x << ", " << v.y << ", " << v.z << ") gives (" << out[i].x
                << ", " << out[i].y << ", " << out[i].z << ", " << out[i].w << ") not (" << want.x
                << ", " << want.y << ", " << want.z << ", " << want.w << ")";
        }
    }
}

} // namespace
