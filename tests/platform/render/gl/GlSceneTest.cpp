#include "GlFixture.h"

#include "platform/render/MeshFilter.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/gl/GlTextureCache.h"

namespace vx::test {
namespace {

using GlScene = GlTest;

// The blend, depth and keyword set-ups of the four rendering modes, as materials store them.
void setMode(Material& m, int src, int dst, int zwrite, bool test, bool blend, bool premul,
             int queue) {
    m.setInt("_SrcBlend", src);
    m.setInt("_DstBlend", dst);
    m.setInt("_ZWrite", zwrite);
    m.setKeyword("_ALPHATEST_ON", test);
    m.setKeyword("_ALPHABLEND_ON", blend);
    m.setKeyword("_ALPHAPREMULTIPLY_ON", premul);
    m.setRenderQueue(queue);
}

TEST_F(GlScene, QuadShowsItsColourOverTheBackground) {
    makeCamera();
    makeQuad("quad", {0, 0, 0}, 4, {1, 0, 0, 1});
    render();
    EXPECT_PRED2(near, pixel(32, 32), Color(1, 0, 0));
    EXPECT_PRED2(near, pixel(2, 2), Color(0, 0, 1));
    // 4 of 10 units across a 64-pixel screen: the edges sit near 19 and 45.
    EXPECT_PRED2(near, pixel(21, 32), Color(1, 0, 0));
    EXPECT_PRED2(near, pixel(17, 32), Color(0, 0, 1));
    EXPECT_PRED2(near, pixel(32, 47), Color(0, 0, 1));
}

TEST_F(GlScene, TheSunLightsWhatFacesUp) {
    makeCamera();
    GameObject& ball = Primitives::create(scene(), PrimitiveType::Sphere);
    ball.transform().setLocalScale({8, 8, 8});
    auto m = std::make_unique<Material>("Standard");
    m->setColor({1, 1, 1, 1});
    ball.getComponent<MeshRenderer>()->setMaterial(std::move(m));
    render();
    // The sun shines from above and in front: the top of the ball is bright, its underside
    // only takes the ambient light.
    Color top = pixel(32, 54), bottom = pixel(32, 10);
    EXPECT_GT(top.r, 0.7f);
    EXPECT_NEAR(bottom.r, 0.2f, 0.05f);
    // A mesh seen from behind is lit on the side facing the camera too.
    ball.transform().setLocalScale({-8, 8, 8});
    render();
    EXPECT_GT(pixel(32, 54).r, 0.7f);
}

TEST_F(GlScene, RenderingModesBlendAsSetUp) {
    struct Case {
        const char* name;
        int src, dst, zwrite;
        bool test, blend, premul;
        int queue;
        float alpha;
        Color expected;
    };
    const Case cases[] = {
        {"opaque", 1, 0, 1, false, false, false, -1, 0.5f, {1, 0, 0}},
        {"cutout kept", 1, 0, 1, true, false, false, 2450, 0.6f, {1, 0, 0}},
        {"cutout dropped", 1, 0, 1, true, false, false, 2450, 0.4f, {0, 0, 1}},
        {"fade", 5, 10, 0, false, true, false, 3000, 0.5f, {0.5f, 0, 0.5f}},
        {"transparent", 1, 10, 0, false, false, true, 3000, 0.25f, {0.25f, 0, 0.75f}},
        // Codes outside the blend table keep the shader's own factors (no GL error either).
        {"unknown codes", 42, -3, 1, false, false, false, -1, 0.5f, {1, 0, 0}},
    };
    makeCamera();
    Material& m = makeQuad("quad", {0, 0, 0}, 4, {1, 0, 0, 1});
    for (const Case& c : cases) {
        setMode(m, c.src, c.dst, c.zwrite, c.test, c.blend, c.premul, c.queue);
        m.setColor({1, 0, 0, c.alpha});
        render();
        EXPECT_PRED2(near, pixel(32, 32), c.expected) << c.name;
    }
}

TEST_F(GlScene, OpaqueDepthAndTransparentOrder) {
    makeCamera();
    // Found first but farther: the near quad must still cover it.
    makeQuad("far", {0, 0, 2}, 6, {0, 1, 0, 1});
    makeQuad("near", {0, 0, 0}, 2, {1, 0, 0, 1});
    // Two fading quads found near-first: drawn back to front, the near one's colour wins.
    Material& a = makeQuad("fade near", {2.5f, 2.5f, -2}, 3, {1, 1, 1, 0.5f});
    Material& b = makeQuad("fade far", {2.5f, 2.5f, -1}, 3, {0, 0, 0, 0.5f});
    for (Material* m : {&a, &b})
        setMode(*m, 5, 10, 0, false, true, false, 3000);
    render();
    EXPECT_PRED2(near, pixel(32, 32), Color(1, 0, 0));
    EXPECT_PRED2(near, pixel(32, 44), Color(0, 1, 0)); // the far quad around the near one
    // far over blue: (0, 0, 0.5); then near white at half: (0.5, 0.5, 0.75).
    EXPECT_PRED2(near, pixel(55, 55), Color(0.5f, 0.5f, 0.75f));
}

TEST_F(GlScene, LaterQueueDrawsLaterWhateverItsDistance) {
    makeCamera();
    Material& nearer = makeQuad("near", {0, 0, -2}, 4, {1, 1, 1, 0.5f});
    Material& farther = makeQuad("far", {0, 0, 2}, 4, {0, 0, 0, 0.5f});
    setMode(nearer, 5, 10, 0, false, true, false, RenderQueue::Transparent);
    setMode(farther, 5, 10, 0, false, true, false, RenderQueue::Transparent + 100);
    render();
    // Near white first, (0.5, 0.5, 1), then far black over it.
    EXPECT_PRED2(near, pixel(32, 32), Color(0.25f, 0.25f, 0.5f));
}

TEST_F(GlScene, LikeMeshesShareADrawCallEachInItsOwnColour) {
    makeCamera();
    makeQuad("red", {-3, 0, 0}, 2, {1, 0, 0, 1});
    makeQuad("green", {0, 0, 0}, 2, {0, 1, 0, 1});
    makeQuad("white", {3, 0, 0}, 2, {1, 1, 1, 1});
    // Mirrored: the other winding goes out in a draw call of its own.
    makeQuad("mirrored", {0, 3, 0}, 2, {1, 1, 0, 1});
    scene().find("mirrored")->transform().setLocalScale({-2, 2, 1});
    render();
    EXPECT_PRED2(near, pixel(13, 32), Color(1, 0, 0));
    EXPECT_PRED2(near, pixel(32, 32), Color(0, 1, 0));
    EXPECT_PRED2(near, pixel(51, 32), Color(1, 1, 1));
    EXPECT_PRED2(near, pixel(32, 51), Color(1, 1, 0));
    EXPECT_EQ(renderer->stats().sceneDraws, 4);
    EXPECT_EQ(renderer->stats().sceneBatches, 2);
}

TEST_F(GlScene, ABlendedDrawAmongOpaqueOnesKeepsTheDistanceOrder) {
    makeCamera();
    // Far red cubes, made first (their mesh sorts first), and a near veil in the same queue:
    // grouping like meshes would draw the cubes first and the veil over them.
    for (float x : {0.0f, 3.0f}) {
        GameObject& cube = Primitives::create(scene(), PrimitiveType::Cube);
        cube.transform().setPosition({x, 0, 2});
        cube.transform().setLocalScale({4, 4, 1});
        auto m = std::make_unique<Material>("Unlit");
        m->setColor({1, 0, 0, 1});
        cube.getComponent<MeshRenderer>()->setMaterial(std::move(m));
    }
    Material& veil = makeQuad("veil", {0, 0, -2}, 4, {1, 1, 1, 0.5f});
    setMode(veil, 5, 10, 0, false, true, false, RenderQueue::Geometry);
    render();
    // Front to back: the veil first over blue, then the red behind it (no depth written).
    EXPECT_PRED2(near, pixel(32, 32), Color(1, 0, 0));
}

TEST_F(GlScene, WhatLiesOutsideTheViewIsNotSent) {
    makeCamera();
    makeQuad("gone", {20, 0, 0}, 2, {1, 0, 0, 1});
    makeQuad("behind", {0, 0, -20}, 2, {1, 0, 0, 1});
    // Half over the right edge: still drawn.
    makeQuad("edge", {5, 0, 0}, 2, {0, 1, 0, 1});
    render();
    EXPECT_EQ(renderer->stats().sceneDraws, 1);
    EXPECT_PRED2(near, pixel(62, 32), Color(0, 1, 0));
}

// The shared sphere goes out as fewer triangles than its mesh has: opaque and clear of the
// near plane, as the exact sphere on a square; fading, as a coarser stand-in; near the camera,
// as its mesh without back faces. Either way the picture is the full mesh's.
TEST_F(GlScene, SpheresLookLikeTheirFullMeshWhateverDrawsThem) {
    struct Case {
        const char* name;
        Vector3 scale;
        float z;
        bool fade;
        int allowed;
        bool perspective = false;
    };
    const Case cases[] = {
        {"small opaque", {3, 2.4f, 3}, 0, false, 12},
        {"large opaque", {9, 7.2f, 9}, 10, false, 30},
        {"mirrored opaque", {-3, 2.4f, 3}, 0, false, 12},
        {"large opaque near the camera", {9, 7.2f, 9}, 0, false, 30},
        {"small fading", {3, 2.4f, 3}, 0, true, 12},
        {"opaque in perspective", {3, 2.4f, 3}, 0, false, 12, true},
        {"opaque off the axis in perspective", {2, 1.6f, 2}, -4, false, 12, true},
    };
    Camera& camera = makeCamera();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera.orthographic = !c.perspective;
        GameObject& ball = Primitives::create(scene(), PrimitiveType::Sphere);
        ball.transform().setPosition({c.z < 0 ? 1.5f : 0.3f, -0.2f, c.z});
        ball.transform().setLocalScale(c.scale);
        ball.transform().setRotation(Quaternion::euler(0, 0, 30));
        auto m = std::make_unique<Material>("Standard");
        m->setColor({1, 1, 1, c.fade ? 0.5f : 1.0f});
        if (c.fade) setMode(*m, 5, 10, 0, false, true, false, 3000);
        ball.getComponent<MeshRenderer>()->setMaterial(std::move(m));
        std::vector<uint8_t> drawn = render();
        // The filter's own copy, told it is only triangles: the full mesh as it is.
        ball.getComponent<MeshFilter>()->mesh()->setUnitSphere(false);
        render();
        int differ = 0, covered = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            covered += pixels[i] > 10;
            for (size_t k = 0; k < 3; ++k)
                if (std::abs(pixels[i + k] - drawn[i + k]) > 25) {
                    ++differ;
                    break;
                }
        }
        EXPECT_GT(covered, static_cast<int>(c.scale.y * c.scale.y * 20));
        // Only some outline pixels may change (the outlines differ by under half a pixel).
        EXPECT_LE(differ, c.allowed);
        destroyImmediate(ball);
    }
}

TEST_F(GlScene, AClosedMeshAroundTheCameraShowsItsInside) {
    makeCamera();
    GameObject& ball = Primitives::create(scene(), PrimitiveType::Sphere);
    ball.transform().setPosition({0, 0, -10});
    ball.transform().setLocalScale({40, 40, 40});
    auto m = std::make_unique<Material>("Unlit");
    m->setColor({1, 0, 0, 1});
    ball.getComponent<MeshRenderer>()->setMaterial(std::move(m));
    render();
    EXPECT_PRED2(near, pixel(32, 32), Color(1, 0, 0));
}

TEST_F(GlScene, TextureEditsReachTheScreenAndSteadyFramesUploadNothing) {
    makeCamera();
    Material& m = makeQuad("quad", {0, 0, 0}, 8, {1, 1, 1, 1});
    auto tex = std::make_unique<Texture2D>(2, 2);
    tex->filterMode = FilterMode::Point;
    tex->fill({0, 255, 0, 255});
    tex->setPixel32(1, 1, {255, 0, 255, 255}); // top-right
    tex->apply();
    m.setMainTexture(Ref<Texture>(tex.get()));
    render();
    EXPECT_PRED2(near, pixel(40, 40), Color(1, 0, 1));
    EXPECT_PRED2(near, pixel(24, 24), Color(0, 1, 0));
    int meshUploads = renderer->meshCache().uploadCount();
    int textureUploads = renderer->textureCache().uploadCount();
    render();
    EXPECT_EQ(renderer->meshCache().uploadCount(), meshUploads);
    EXPECT_EQ(renderer->textureCache().uploadCount(), textureUploads);

    tex->setPixel32(0, 0, {255, 255, 0, 255});
    tex->apply();
    render();
    EXPECT_PRED2(near, pixel(24, 24), Color(1, 1, 0));
    EXPECT_EQ(renderer->textureCache().uploadCount(), textureUploads + 1);
}

TEST_F(GlScene, TextureEditsUploadOnlyTheChangedBlock) {
    Texture2D tex(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            tex.setPixel32(x, y, {uint8_t(x * 8), uint8_t(y * 16), 7, 255});
    tex.apply();
    gl::GlTextureCache& cache = renderer->textureCache();
    const GLuint id = cache.get(&tex);
    int64_t sent = cache.uploadedPixels();

    // Two applies between draws: the block holds both.
    tex.setPixel32(5, 3, {255, 0, 0, 255});
    tex.setPixel32(7, 9, {0, 255, 0, 255});
    tex.apply();
    tex.setPixel32(6, 12, {0, 0, 255, 255});
    tex.apply();
    EXPECT_EQ(cache.get(&tex), id);
    EXPECT_EQ(cache.uploadedPixels() - sent, 3 * 10);
    sent = cache.uploadedPixels();
    cache.get(&tex);
    EXPECT_EQ(cache.uploadedPixels(), sent);

    std::vector<Color32> onCard(32 * 16);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, onCard.data());
    EXPECT_TRUE(onCard == tex.pixelData());
}

TEST_F(GlScene, MeshEditsReachTheScreen) {
    makeCamera();
    makeQuad("quad", {0, 0, 0}, 4, {1, 0, 0, 1});
    GameObject* quad = scene().find("quad");
    render();
    EXPECT_PRED2(near, pixel(32, 32), Color(1, 0, 0));
    // Move the own copy's vertices to the right half of the screen.
    Mesh* mesh = quad->getComponent<MeshFilter>()->mesh();
    std::vector<Vector3> v = mesh->vertices();
    for (Vector3& p : v)
        p.x += 0.75f;
    mesh->setVertices(v);
    render();
    EXPECT_PRED2(near, pixel(22, 32), Color(0, 0, 1));
    EXPECT_PRED2(near, pixel(44, 32), Color(1, 0, 0));
}

TEST_F(GlScene, DestroyedAndInactiveObjectsAreNotDrawn) {
    makeCamera();
    makeQuad("quad", {0, 0, 0}, 4, {1, 0, 0, 1});
    render();
    scene().find("quad")->setActive(false);
    render();
    EXPECT_PRED2(near, pixel(32, 32), Color(0, 0, 1));
    destroyImmediate(*scene().findIncludingInactive("quad"));
    // The cached buffers of the gone mesh copy must not be touched again.
    for (int i = 0; i < 130; ++i)
        renderer->renderFrame(*engine, Size, Size);
    render();
    EXPECT_PRED2(near, pixel(32, 32), Color(0, 0, 1));
}

TEST_F(GlScene, LinearFogTurnsFarSurfacesToFogColour) {
    makeCamera();
    makeQuad("near", {-2.5f, 0, -9}, 4, {1, 0, 0, 1});
    makeQuad("far", {2.5f, 0, 40}, 4, {1, 0, 0, 1});
    auto& fog = RenderSettings::of(*engine);
    fog.fog = true;
    fog.fogMode = FogMode::Linear;
    fog.fogStartDistance = 2;
    fog.fogEndDistance = 30;
    fog.fogColor = {0, 1, 0, 1};
    render();
    EXPECT_PRED2(near, pixel(16, 32), Color(1, 0, 0));
    EXPECT_PRED2(near, pixel(48, 32), Color(0, 1, 0));
}

TEST_F(GlScene, TrailDrawsARibbonThroughItsPoints) {
    makeCamera();
    GameObject& go = make("trail");
    go.transform().setPosition({3, 0, 0});
    auto& trail = go.addComponent<TrailRenderer>();
    trail.startWidth = trail.endWidth = 1;
    auto m = std::make_unique<Material>("Unlit");
    m->setColor({1, 1, 0, 1});
    trail.setMaterial(std::move(m));
    trail.addPosition({-3, 0, 0});
    trail.addPosition({0, 0, 0});
    render();
    EXPECT_PRED2(near, pixel(14, 32), Color(1, 1, 0));
    EXPECT_PRED2(near, pixel(50, 32), Color(1, 1, 0)); // up to the object itself
    EXPECT_PRED2(near, pixel(32, 40), Color(0, 0, 1));
}

TEST_F(GlScene, CamerasDrawInDepthOrderIntoTheirRectangles) {
    Camera& main = makeCamera({0, 0, 1, 1});
    GameObject& go = make("inset");
    go.transform().setPosition({0, 0, -10});
    Camera& inset = go.addComponent<Camera>();
    inset.orthographic = true;
    inset.backgroundColor = {1, 1, 1, 1};
    inset.rect = {0.5f, 0.5f, 0.5f, 0.5f};
    inset.depth = 1;
    main.depth = 0;
    render();
    EXPECT_PRED2(near, pixel(48, 48), Color(1, 1, 1));
    EXPECT_PRED2(near, pixel(16, 16), Color(0, 0, 1));
    // Swapped depths: the full-screen camera now clears over the inset.
    inset.depth = -1;
    render();
    EXPECT_PRED2(near, pixel(48, 48), Color(0, 0, 1));
}

} // namespace
} // namespace vx::test
