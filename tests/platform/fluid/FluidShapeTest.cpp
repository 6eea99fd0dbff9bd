/*
 * Checks marchMisses, which says ahead of time that a march along a segment would end without a
 * hit, against a plain march written out here. Random short sweeps search for a false claim on
 * several shapes, and a table fixes which situations must be claimed. A true answer is binding; a
 * false one only means that the march has to be run.
 */
#include "platform/fluid/FluidShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace vx;

namespace {

constexpr float R = 0.05f;
constexpr float Tol = 1e-4f * R;
constexpr int Steps = 32;

// The collision sweep's march: steps as long as the free distance until one comes within tol.
bool marchHits(const FluidShape& shape, Vector3 a, Vector3 b, float da, float len) {
    Vector3 n;
    float t = 0, d = da;
    for (int it = 0; it < Steps; ++it) {
        // t is a fraction of the segment, so the free distance is divided by its length: 0.01 free
        // on a 0.08 long path advances t by 0.125.
        t += d / len;
        if (t >= 1) return false;
        d = shape.distance(a + (b - a) * t, n) - R;
        if (d < Tol) return true;
    }
    // Running out of steps counts as a miss, even if the segment ends inside the shape.
    return false;
}

// A shortcut that claims a miss where the march hits would change the collision response.
TEST(FluidShape, MarchMissesNeverClaimsAMissTheMarchHits) {
    const FluidShape shapes[] = {FluidShape::box({1.0f, 1.0f, 1e30f}),
                                 FluidShape::box({0.3f, 2.0f, 0.7f}), FluidShape::sphere(0.4f),
                                 FluidShape::capsule(0.2f, 0.5f)};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> around(-2.0f, 2.0f), step(-0.1f, 0.1f);
    for (const FluidShape& shape : shapes) {
        int claimed = 0;
        for (int i = 0; i < 200000; ++i) {
            Vector3 a{around(rng), around(rng), around(rng)};
            Vector3 n;
            // Most samples start just off the surface, where the march is long.
            const float d0 = shape.distance(a, n);
            // Moves the start along the normal until its clearance is a power of two between 1 and
            // about 2e-6; those within Tol are skipped below.
            a = a - n * (d0 - R - std::ldexp(1.0f, -int(rng() % 20)));
            const Vector3 b = a + Vector3(step(rng), step(rng) * 0.1f, step(rng));
            const float da = shape.distance(a, n) - R, len = (b - a).magnitude();
            if (!(da > Tol) || len <= 1e-12f) continue;
            if (!shape.marchMisses(a, b, R, Tol, da, len, Steps)) continue;
            ++claimed;
            ASSERT_FALSE(marchHits(shape, a, b, da, len))
                << "shape " << int(shape.type) << " a " << a.x << "," << a.y << "," << a.z << " b "
                << b.x << "," << b.y << "," << b.z;
        }
        // Without this, a marchMisses that never claimed anything would pass.
        EXPECT_GT(claimed, 1000) << "shape " << int(shape.type);
    }
}

TEST(FluidShape, MarchMissesCases) {
    const FluidShape floor = FluidShape::box({1.0f, 1.0f, 1e30f});
    struct Case {
        const char* name;
        FluidShape shape;
        Vector3 a, b;
        bool misses;
    };
    const float top = 1.0f + R;
    const Case cases[] = {
        // Sliding 2 mm into the floor over 8 cm: the march would take all its steps.
        {"shallow slide into a face", floor, {0.0f, top + 4e-4f, 0}, {0.08f, top - 2e-3f, 0}, true},
        {"moving away", floor, {0.0f, top + 1e-3f, 0}, {0.05f, top + 0.02f, 0}, true},
        {"steep fall onto a face", floor, {0.0f, top + 1e-3f, 0}, {0.001f, top - 0.01f, 0}, false},
        {"past a corner", floor, {0.99f, top + 4e-4f, 0}, {1.07f, top - 2e-3f, 0}, false},
        {"polygon",
         FluidShape::polygon({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}),
         {0.0f, top + 4e-4f, 0},
         {0.08f, top + 0.5f, 0},
         false},
    };
    for (const Case& c : cases) {
        Vector3 n;
        const float da = c.shape.distance(c.a, n) - R, len = (c.b - c.a).magnitude();
        EXPECT_EQ(c.shape.marchMisses(c.a, c.b, R, Tol, da, len, Steps), c.misses) << c.name;
        if (c.misses) {
            EXPECT_FALSE(marchHits(c.shape, c.a, c.b, da, len)) << c.name;
        }
    }
}

} // namespace
