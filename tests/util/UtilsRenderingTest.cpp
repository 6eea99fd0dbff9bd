/*
 * Checks the Utils helpers that set up material blending, measure an object's bounds and read the
 * texture colour a ray hits. Blend tests write a mode to a material and read its numbers, keywords
 * and render queue back. Bounds tests compare boxes worked out by hand from unit cubes at known
 * positions. Colour tests aim rays at a textured quad, and physics must be synced after a move and
 * before the ray is cast.
 */
#include "EngineFixture.h"

#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Shader.h"
#include "util/Utils.h"

using namespace vx;

namespace {

using Mode = Utils::RenderingMode;

// Compares each axis by itself within 1e-5, since positions pass through float transform
// arithmetic.
void expectVecNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(UtilsRendering, EachModeAppliesItsBlendSetup) {
    struct Case {
        Mode mode;
        int src, dst, zwrite;
        bool alphaTest, alphaBlend, premultiply;
        // A value of -1 means that the material sets no queue of its own and the shader's is used.
        int rawQueue;
    };
    const Case cases[] = {
        {Mode::Opaque, 1, 0, 1, false, false, false, -1},
        {Mode::Cutout, 1, 0, 1, true, false, false, 2450},
        {Mode::Fade, 5, 10, 0, false, true, false, 3000},
        {Mode::Transparent, 1, 10, 0, false, false, true, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Start from the opposite of every switch so each one is seen to move.
        Material m;
        // No row expects 99 or 1234, so a value the helper failed to write cannot pass for a
        // correct one.
        m.setInt("_SrcBlend", 99);
        m.setInt("_DstBlend", 99);
        m.setInt("_ZWrite", 99);
        m.setKeyword("_ALPHATEST_ON", !c.alphaTest);
        m.setKeyword("_ALPHABLEND_ON", !c.alphaBlend);
        m.setKeyword("_ALPHAPREMULTIPLY_ON", !c.premultiply);
        m.setRenderQueue(1234);
        Utils::SetMaterialRenderingMode(&m, c.mode);
        EXPECT_EQ(m.getInt("_SrcBlend"), c.src);
        EXPECT_EQ(m.getInt("_DstBlend"), c.dst);
        EXPECT_EQ(m.getInt("_ZWrite"), c.zwrite);
        EXPECT_EQ(m.isKeywordEnabled("_ALPHATEST_ON"), c.alphaTest);
        EXPECT_EQ(m.isKeywordEnabled("_ALPHABLEND_ON"), c.alphaBlend);
        EXPECT_EQ(m.isKeywordEnabled("_ALPHAPREMULTIPLY_ON"), c.premultiply);
        EXPECT_EQ(m.rawRenderQueue(), c.rawQueue);
    }
}

TEST(UtilsRendering, FadeThenOpaqueRestoresTheShadersOwnQueueAndAnUnknownModeChangesNothing) {
    Material m("Standard");
    Utils::SetMaterialRenderingMode(&m, Mode::Fade);
    Utils::SetMaterialRenderingMode(&m, Mode::Opaque);
    // Opaque has to clear the keyword that Fade switched on; a leftover would keep the material
    // blending.
    EXPECT_TRUE(m.keywords().empty());
    EXPECT_EQ(m.rawRenderQueue(), -1);
    EXPECT_EQ(m.renderQueue(), Shaders::renderQueueOf("Standard"));

    Utils::SetMaterialRenderingMode(&m, Mode::Transparent);
    // Neither 4 nor -1 is a mode. The Transparent setup made just before must survive both calls
    // in full, with no part of it reset.
    Utils::SetMaterialRenderingMode(&m, static_cast<Mode>(4));
    Utils::SetMaterialRenderingMode(&m, static_cast<Mode>(-1));
    EXPECT_EQ(m.getInt("_SrcBlend"), 1);
    EXPECT_EQ(m.getInt("_DstBlend"), 10);
    EXPECT_TRUE(m.isKeywordEnabled("_ALPHAPREMULTIPLY_ON"));
    EXPECT_EQ(m.rawRenderQueue(), 3000);
    // A null material has to be ignored, so returning from the call is all that is checked.
    Utils::SetMaterialRenderingMode(nullptr, Mode::Fade);
}

class UtilsBoundsTest : public test::EngineTest {
protected:
    // A unit cube primitive at a world position under parent.
    GameObject& cube(Vector3 at, Transform* parent) {
        GameObject& go = Primitives::create(scene(), PrimitiveType::Cube, parent);
        // A world position set after parenting, so the parent's own position does not shift the
        // cube.
        go.transform().setPosition(at);
        return go;
    }
};

TEST_F(UtilsBoundsTest, WithChildrenTheBoxAlwaysHoldsTheObjectsOwnPosition) {
    GameObject& root = make("root");
    root.transform().setPosition({1, 2, 3});
    make("empty child", &root.transform());
    // With no renderer anywhere below, what is left is a box of no size at the root's position.
    Bounds empty = Utils::GetBounds(&root);
    expectVecNear(empty.center, {1, 2, 3});
    expectVecNear(empty.size, Vector3::zero());

    // A cube spanning x 4.5..5.5 away from the root stretches the box back to the root.
    cube({5, 2, 3}, &root.transform());
    Bounds b = Utils::GetBounds(&root);
    // The low x of 1 comes from the root and the high x of 5.5 from the cube. In y and z the
    // cube's own range already holds the root's 2 and 3.
    expectVecNear(b.min(), {1, 1.5f, 2.5f});
    expectVecNear(b.max(), {5.5f, 2.5f, 3.5f});

    // An inactive descendant's renderer does not count.
    cube({-10, 2, 3}, &root.transform()).setActive(false);
    // Had the inactive cube counted, the low x would be -10.5.
    expectVecNear(Utils::GetBounds(&root).min(), {1, 1.5f, 2.5f});
}

TEST_F(UtilsBoundsTest, WithoutChildrenTheFirstRendererReplacesTheStartBox) {
    GameObject& root = make("root");
    root.transform().setPosition({1, 2, 3});
    cube({5, 0, 0}, &root.transform());
    cube({9, 0, 0}, &root.transform());
    // With false the result is the box of the first renderer found. Neither the root's position
    // nor the second cube at x 9 widens it.
    Bounds b = Utils::GetBounds(&root, false);
    expectVecNear(b.center, {5, 0, 0});
    expectVecNear(b.size, Vector3::one());

    GameObject& bare = make("bare");
    bare.transform().setPosition({7, 7, 7});
    // With no renderer to replace it, the start box remains: no size, at the object's own
    // position.
    Bounds none = Utils::GetBounds(&bare, false);
    expectVecNear(none.center, {7, 7, 7});
    expectVecNear(none.size, Vector3::zero());
}

TEST_F(UtilsBoundsTest, MeshBoundsStayInTheMeshesOwnSpace) {
    GameObject& root = make("root");
    root.transform().setPosition({1, 0, 0});
    GameObject& big = cube({20, 0, 0}, &root.transform());
    big.transform().setLocalScale({4, 4, 4});
    // Not moved or scaled with the object: the unit cube's local box, then the root's position.
    Bounds local = Utils::GetBounds(&root, false, true);
    // In the world this cube spans x 18 to 22. The result is centred on zero with size one, so
    // neither its position nor its scale was applied.
    expectVecNear(local.center, Vector3::zero());
    expectVecNear(local.size, Vector3::one());
    Bounds grown = Utils::GetBounds(&root, true, true);
    // The local box runs from -0.5 to 0.5, and taking in the root at x 1 moves only the high x.
    expectVecNear(grown.min(), {-0.5f, -0.5f, -0.5f});
    expectVecNear(grown.max(), {1, 0.5f, 0.5f});

    // A filter without a mesh is passed over.
    GameObject& meshless = make("meshless");
    meshless.addComponent<MeshFilter>();
    meshless.transform().setPosition({3, 3, 3});
    expectVecNear(Utils::GetBounds(&meshless, false, true).size, Vector3::zero());
    expectVecNear(Utils::GetBounds(&meshless, true, true).center, {3, 3, 3});
}

class UtilsHitColorTest : public test::EngineTest {
protected:
    // A 4 x 4 texture, white but for two marked pixels, on a material of its own.
    void SetUp() override {
        tex = std::make_unique<Texture2D>(4, 4);
        tex->fill({255, 255, 255, 255});
        tex->setPixel(3, 1, Color::red());
        tex->setPixel(0, 3, Color::green());
        mat.setMainTexture(Ref<Texture>(tex.get()));
    }
    // A unit quad in the XY plane at z, facing a ray that runs along +Z.
    GameObject& quad(float z) {
        GameObject& go = Primitives::create(scene(), PrimitiveType::Quad);
        go.transform().setPosition({0, 0, z});
        go.getComponent<MeshRenderer>()->setSharedMaterial(Ref<Material>(mat));
        // A hit on a mesh collider carries the texture coordinates the colour lookup needs; a box
        // collider would not do here.
        go.addComponent<MeshCollider>();
        // Brings the collider to the position just set, so that a ray cast right afterwards meets
        // it there.
        PhysicsWorld::of(*engine).syncTransforms();
        return go;
    }
    // Declared before mat and so destroyed after it, which keeps the texture alive for as long as
    // the material refers to it.
    std::unique_ptr<Texture2D> tex;
    Material mat;
};

TEST_F(UtilsHitColorTest, ReadsThePixelUnderTheHitsTextureCoordinate) {
    quad(0.5f);
    struct Case {
        Vector2 at; // u = x + 0.5, v = y + 0.5 on the quad
        Color expected;
    };
    const Case cases[] = {
        {{0.3f, -0.2f}, Color::red()},   // column (int)(0.8 x 4) = 3, row (int)(0.3 x 4) = 1
        {{-0.3f, 0.3f}, Color::green()}, // column 0, row 3
        {{0.1f, 0.1f}, Color::white()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        // Black is not expected in any row, so a colour left unwritten fails the comparison.
        Color clr = Color::black();
        EXPECT_TRUE(Utils::getHitColorFromRay(Ray({c.at.x, c.at.y, 0}, {0, 0, 1}), clr));
        EXPECT_EQ(clr, c.expected);
    }
}

TEST_F(UtilsHitColorTest, MissesBeyondOneUnitAndMissingPartsGiveBlackAndFalse) {
    PhysicsWorld& physics = PhysicsWorld::of(*engine);
    GameObject& near = quad(0.5f);
    const Ray ray({0.3f, -0.2f, 0}, {0, 0, 1});
    // Starts white so that the black written on failure can be seen. It is set back to white
    // before later checks for the same reason.
    Color clr = Color::white();

    // Beyond the 1 unit the cast reaches, though the quad is there.
    near.transform().setPosition({0, 0, 2});
    physics.syncTransforms();
    EXPECT_FALSE(Utils::getHitColorFromRay(ray, clr));
    EXPECT_EQ(clr, Color::black());
    // Proves that the quad does lie on the ray, so only the helper's reach of 1 made it miss at z
    // 2.
    ASSERT_TRUE(physics.raycast(ray.origin, ray.direction, 3.0f));
    // Back within reach, so that the texture checks at the end hit the quad and fail because of
    // the texture alone.
    near.transform().setPosition({0, 0, 0.5f});
    physics.syncTransforms();

    // Within reach, but a box collider reports no texture coordinates.
    GameObject& box = Primitives::create(scene(), PrimitiveType::Cube);
    // Shares the textured material, which leaves the missing texture coordinates as the only
    // reason to fail.
    box.getComponent<MeshRenderer>()->setSharedMaterial(Ref<Material>(mat));
    box.addComponent<BoxCollider>();
    // Centred at z 1, the unit cube has its near face at 0.5, well inside the reach of 1.
    box.transform().setPosition({5, 0, 1});
    physics.syncTransforms();
    const Ray boxRay({5, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(physics.raycast(boxRay.origin, boxRay.direction, 1.0f));
    clr = Color::white();
    EXPECT_FALSE(Utils::getHitColorFromRay(boxRay, clr));
    EXPECT_EQ(clr, Color::black());

    // A texture whose pixels cannot be read gives no colour.
    tex->apply(true);
    clr = Color::white();
    EXPECT_FALSE(Utils::getHitColorFromRay(ray, clr));
    EXPECT_EQ(clr, Color::black());

    mat.setMainTexture(nullptr);
    // The ray still hits the quad, but a material without a main texture has no pixel to read.
    EXPECT_FALSE(Utils::getHitColorFromRay(ray, clr));
}

} // namespace
