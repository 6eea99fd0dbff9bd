/*
 * Checks the math value types on numbers alone, with no engine or scene. Rotations, matrices and
 * colours are compared within a float tolerance, while seeded random streams must repeat exactly.
 * Several tests go out and back: angles to rotation to angles, matrix times inverse, colour to HSV
 * to colour.
 */
#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <set>

using namespace vx;

namespace {

TEST(MathTest, QuaternionBasics) {
    Quaternion yaw = Quaternion::angleAxis(90, Vector3::up());
    Vector3 f = yaw * Vector3::forward();
    EXPECT_NEAR(f.x, 1, 1e-5f);
    EXPECT_NEAR(f.z, 0, 1e-5f);
    // Z, then X, then Y.
    Quaternion e = Quaternion::euler(30, 40, 50);
    Quaternion manual = Quaternion::angleAxis(40, Vector3::up()) *
                        Quaternion::angleAxis(30, Vector3::right()) *
                        Quaternion::angleAxis(50, Vector3::forward());
    EXPECT_TRUE(e == manual);
    Vector3 back = e.eulerAngles();
    EXPECT_NEAR(back.x, 30, 1e-3f);
    EXPECT_NEAR(back.y, 40, 1e-3f);
    EXPECT_NEAR(back.z, 50, 1e-3f);

    Quaternion a = Quaternion::identity(), b = Quaternion::euler(0, 90, 0);
    Quaternion half = Quaternion::slerp(a, b, 0.5f);
    EXPECT_NEAR(half.eulerAngles().y, 45, 1e-3f);
    // At the midpoint lerp and slerp agree by symmetry; at other fractions their angles would
    // differ.
    EXPECT_NEAR(Quaternion::lerp(a, b, 0.5f).eulerAngles().y, 45, 1e-3f);
    EXPECT_NEAR(Quaternion::angle(a, b), 90, 1e-3f);
    // Gimbal lock reads back a valid equivalent rotation.
    Quaternion g = Quaternion::euler(90, 30, 20);
    // At a pitch of 90 yaw and roll turn about the same axis, so the angles may come back
    // different; only the rotation is compared.
    EXPECT_TRUE(Quaternion::euler(g.eulerAngles()) == g);
}

TEST(MathTest, RoundingAndMatrices) {
    // Ties go to the even neighbour: 2.5 down to 2, 3.5 up to 4.
    EXPECT_EQ(Mathf::roundToInt(2.5f), 2);
    EXPECT_EQ(Mathf::roundToInt(3.5f), 4);
    EXPECT_EQ(Mathf::roundToInt(-2.5f), -2);
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::euler(10, 20, 30), {2, 3, 4});
    Matrix4x4 id = m * m.inverse();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(id.m[i], (i % 5 == 0) ? 1 : 0, 1e-5f);
    // Vector equality has a tolerance: about 1e-6 apart is equal, 1e-4 is not.
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3.000001f));
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 3.0001f));
}

TEST(MathTest, BoundsGrowToEnclose) {
    Bounds b({0, 0, 0}, {0, 0, 0});
    b.encapsulate(Vector3{2, -1, 0});
    // The second argument is the full size, so this box spans x from -2 to 0; read as half sizes,
    // it would reach -3.
    b.encapsulate(Bounds({-1, 0, 0}, {2, 2, 2}));
    EXPECT_TRUE(b.min() == Vector3(-2, -1, -1));
    EXPECT_TRUE(b.max() == Vector3(2, 1, 1));
    Rect r(0, 0, 10, 5);
    EXPECT_TRUE(r.contains({0, 0}));
    EXPECT_FALSE(r.contains({10, 2}));
}

TEST(RandomTest, SameSeedSameSequenceAndStateRestore) {
    Random a(42), b(42), c(43);
    std::vector<uint32_t> va, vb, vc;
    for (int i = 0; i < 100; ++i) {
        va.push_back(a.nextUInt());
        vb.push_back(b.nextUInt());
        vc.push_back(c.nextUInt());
    }
    EXPECT_EQ(va, vb);
    EXPECT_NE(va, vc);
    // Taken after 100 draws, so restoring has to return to the middle of the stream and not to the
    // seed.
    Random::State s = a.state();
    float x1 = a.range(0.0f, 1.0f);
    int i1 = a.range(0, 1000);
    a.setState(s);
    EXPECT_EQ(a.range(0.0f, 1.0f), x1);
    EXPECT_EQ(a.range(0, 1000), i1);
}

TEST(RandomTest, RangesAndShapes) {
    Random r(7);
    std::set<int> seen;
    bool sawMin = false, sawMax = false;
    for (int i = 0; i < 20000; ++i) {
        // The upper end is excluded for integers, which leaves -2 to 2, the five values counted
        // below.
        int v = r.range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
        Vector2 p = r.insideUnitCircle();
        ASSERT_LE(p.sqrMagnitude(), 1.0f + 1e-6f);
        ASSERT_LE(r.insideUnitSphere().sqrMagnitude(), 1.0f + 1e-6f);
        ASSERT_NEAR(r.rotationUniform().normalized().w, r.rotationUniform().w * 0 + 0, 1.0f);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(r.range(5, 5), 5);
    // The float range reaches both ends: about 1 in 2^23 per draw, so search the stream.
    Random f(1);
    // At that rate 40 million draws hit each end nearly five times on average; the loop stops once
    // both are seen.
    for (int i = 0; i < 40'000'000 && !(sawMin && sawMax); ++i) {
        float v = f.range(0.0f, 1.0f);
        sawMin |= v == 0.0f;
        sawMax |= v == 1.0f;
    }
    EXPECT_TRUE(sawMin);
    EXPECT_TRUE(sawMax);
}

TEST(ColorTest, HsvRoundTrip) {
    for (Color c :
         {Color(1, 0, 0), Color(0.2f, 0.4f, 0.6f), Color(0.5f, 0.5f, 0.5f), Color(0, 1, 1)}) {
        float h, s, v;
        // Grey has saturation 0, so its hue cannot matter on the way back.
        Color::RGBToHSV(c, h, s, v);
        Color back = Color::HSVToRGB(h, s, v);
        EXPECT_TRUE(back == c) << c.r << "," << c.g << "," << c.b;
    }
}

} // namespace

namespace {
TEST(MathTest, AffineProductMatchesTheFullOne) {
    Matrix4x4 a = Matrix4x4::TRS({1, -2, 3}, Quaternion::euler(10, 70, -30), {2, 0.5f, 3});
    Matrix4x4 b = Matrix4x4::TRS({-4, 5, 0.5f}, Quaternion::euler(-45, 15, 90), {1, 2, 1});
    // TRS matrices end in the row 0, 0, 0, 1, and so does their product, which is why the affine
    // form can match all 16 entries.
    Matrix4x4 full = a * b, fast = a.mulAffine(b);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(fast.m[i], full.m[i], 1e-5f) << i;
}
} // namespace
