/*
 * Compares ray hits on randomly placed boxes, spheres and capsules with signed distance functions
 * computed independently. For each shape the test builds a matching distance function, fires rays
 * near it and samples that function along them. A hit must lie on the surface with nothing solid
 * before it and a fitting normal; a miss must stay outside for its whole length.
 */
#include "PhysicsFixture.h"

#include <algorithm>
#include <functional>
#include <random>

using namespace vx;

namespace {

// Signed distances, written apart from the ray code: negative inside the shape.
float sdBox(Vector3 p, Vector3 half) {
    // Each part of q tells how far the point is past a pair of faces. Outside, the length of the
    // positive parts counts; inside, the largest and so least negative part does. With half sizes
    // of 1, (2, 0, 0) gives 1 and (0.5, 0, 0) gives -0.5.
    const Vector3 q{std::fabs(p.x) - half.x, std::fabs(p.y) - half.y, std::fabs(p.z) - half.z};
    const Vector3 out = Vector3::max(q, Vector3::zero());
    return out.magnitude() + std::min(std::max({q.x, q.y, q.z}), 0.0f);
}
float sdSegment(Vector3 p, Vector3 a, Vector3 b, float r) {
    const Vector3 ab = b - a;
    // Clamping s picks the nearest point of the segment itself, which gives the capsule its round
    // ends. The ends a and b must differ, or this divides by zero.
    const float s = std::clamp(Vector3::dot(p - a, ab) / ab.sqrMagnitude(), 0.0f, 1.0f);
    return (p - (a + ab * s)).magnitude() - r;
}

TEST(RayShapesTest, HitsLieOnTheSurfaceAndNothingBeforeThemIsInside) {
    // A fixed seed repeats the same shapes and rays in each run of a build, so a failure can be
    // reproduced.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1, 1), pos(0.2f, 2.0f), angle(0, 360);
    int hits = 0, misses = 0;
    for (int shape = 0; shape < 3; ++shape) {
        for (int n = 0; n < 40; ++n) {
            Engine e;
            GameObject& go = e.scene().createObject("shape");
            go.transform().setPosition({u(rng) * 3, u(rng) * 3, u(rng) * 3});
            go.transform().setEulerAngles({angle(rng), angle(rng), angle(rng)});
            std::function<float(Vector3)> sd;
            // The distance functions hold this reference, so they may be used only while this
            // pass's engine is alive.
            const Transform& t = go.transform();
            if (shape == 0) {
                const Vector3 size{pos(rng), pos(rng), pos(rng)};
                go.addComponent<BoxCollider>().setSize(size);
                sd = [&t, size](Vector3 p) {
                    // The shape is moved and turned but not scaled, so distances in its local
                    // space equal those in the world.
                    return sdBox(t.inverseTransformPoint(p), size * 0.5f);
                };
            } else if (shape == 1) {
                const float r = pos(rng);
                go.addComponent<SphereCollider>().setRadius(r);
                sd = [&t, r](Vector3 p) { return (p - t.position()).magnitude() - r; };
            } else {
                // The height exceeds both caps by at least 0.4, so the inner segment never shrinks
                // to a point.
                const float r = pos(rng) * 0.5f, h = 2 * r + pos(rng) * 2;
                auto& cap = go.addComponent<CapsuleCollider>();
                cap.setRadius(r);
                cap.setHeight(h);
                cap.setDirection(n % 3);
                Vector3 axis;
                axis[n % 3] = h * 0.5f - r;
                sd = [&t, axis, r](Vector3 p) {
                    return sdSegment(t.inverseTransformPoint(p), -axis, axis, r);
                };
            }
            PhysicsWorld& w = PhysicsWorld::of(e);
            for (int k = 0; k < 25; ++k) {
                const Vector3 origin = Vector3(u(rng), u(rng), u(rng)).normalized() * 8;
                // Aiming up to 1.5 off the centre on each axis yields both hits and misses.
                const Vector3 aim = t.position() + Vector3(u(rng), u(rng), u(rng)) * 1.5f;
                const Vector3 dir = (aim - origin).normalized();
                RaycastHit hit;
                if (w.raycast(origin, dir, hit, 30)) {
                    ++hits;
                    ASSERT_LT(std::fabs(sd(hit.point)), 2e-3f) << "shape " << shape;
                    for (int i = 0; i < 100; ++i) {
                        // Samples run from the origin to just short of the hit; the small pull
                        // back keeps the last ones off the surface.
                        const float s = hit.distance * i / 100.0f - 2e-3f;
                        ASSERT_GT(sd(origin + dir * std::max(s, 0.0f)), -1e-4f)
                            << "shape " << shape;
                    }
                    // Central differences over 2 eps give a vector about 2 eps long on a smooth
                    // surface. On a box's edge only the outward steps count, giving (eps, eps),
                    // about 1.41 eps long, which the limit of 1.9 eps rejects.
                    const float eps = 1e-3f;
                    const Vector3 p = hit.point;
                    const Vector3 grad{sd(p + Vector3(eps, 0, 0)) - sd(p - Vector3(eps, 0, 0)),
                                       sd(p + Vector3(0, eps, 0)) - sd(p - Vector3(0, eps, 0)),
                                       sd(p + Vector3(0, 0, eps)) - sd(p - Vector3(0, 0, eps))};
                    // Edges and corners have no single normal; faces and curves do.
                    if (grad.magnitude() > 1.9f * eps) {
                        EXPECT_GT(Vector3::dot(grad.normalized(), hit.normal), 0.99f)
                            << "shape " << shape;
                    }
                } else {
                    ++misses;
                    // Walks the full reach of 30 in steps of 0.05, allowing for rays that just
                    // graze the shape.
                    for (int i = 0; i <= 600; ++i)
                        ASSERT_GT(sd(origin + dir * (30.0f * i / 600)), -2e-3f)
                            << "shape " << shape;
                }
            }
        }
    }
    // Both outcomes were exercised in fair number.
    EXPECT_GT(hits, 600);
    // There are 3 x 40 x 25 = 3000 rays, so each outcome must make up more than a fifth of them.
    EXPECT_GT(misses, 600);
}

} // namespace
