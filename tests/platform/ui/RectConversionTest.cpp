/*
 * Converts screen points to local points of a rectangle, and world points to canvas points, for
 * overlay, camera and world-space canvases. One turned and stretched child rectangle and one table
 * of probes serve both screen-space kinds, because a canvas that fills the screen must give the
 * same answers however it is placed. The world-space case works out its own screen point by
 * perspective. The last test follows the canvas size and scale as the screen and the scaler
 * settings change.
 */
#include "UiFixture.h"

#include "platform/ui/RectConversion.h"

#include <cmath>

using namespace vx;

namespace {

// A canvas of 540 x 960 units over the 1080 x 1920 screen (scale 2), and inside it a rect of
// 200 x 100 centred 100 right and 50 up of the canvas centre, turned 90 degrees about Z and
// stretched twice along its own x. Canvas point c maps to the rect's local point
// ((c - (100, 50)) turned back by 90 degrees) / (2, 1): (x, y) -> (y / 2, -x).
struct Probe {
    Vector2 screen;
    Vector2 local;
    // True when the local point lies within -100 to 100 in x and -50 to 50 in y, the rectangle's
    // own size before stretching.
    bool inside;
};
const Probe probes[] = {
    {{740, 1120}, {15, 0}, true},    // canvas (100, 80)
    {{660, 1060}, {0, 40}, true},    // canvas (60, 50)
    {{740, 1060}, {0, 0}, true},     // the rect's pivot
    {{540, 960}, {-25, 100}, false}, // canvas centre: 100 left of the pivot
    {{839.6f, 1060}, {0, -49.8f}, true}, {{740, 1160}, {25, 0}, true},
    {{860, 1060}, {0, -60}, false},
};

class RectConversionTest : public test::UiTest {
protected:
    RectTransform& rotatedChild(Canvas& c) {
        // The cast relies on make giving the object a RectTransform, which its last argument asks
        // for.
        auto& rt = static_cast<RectTransform&>(make("r", &c.transform(), true).transform());
        rt.setAnchoredPosition({100, 50});
        rt.setSizeDelta({200, 100});
        rt.setLocalEulerAngles({0, 0, 90});
        rt.setLocalScale({2, 1, 1});
        return rt;
    }
    void check(const RectTransform& r, const Camera* cam) {
        for (const Probe& p : probes) {
            SCOPED_TRACE(testing::Message() << p.screen.x << ", " << p.screen.y);
            Vector2 local;
            ASSERT_TRUE(
                RectConversion::screenPointToLocalPointInRectangle(r, p.screen, cam, local));
            EXPECT_NEAR(local.x, p.local.x, 0.02f);
            EXPECT_NEAR(local.y, p.local.y, 0.02f);
            EXPECT_EQ(RectConversion::rectangleContainsScreenPoint(r, p.screen, cam), p.inside);
        }
    }
    void scaleTwice(Canvas& c) {
        auto& s = c.gameObject().addComponent<CanvasScaler>();
        s.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        s.referenceResolution = {540, 960};
        // Applies the new scale at once, so the caller need not run a frame before it converts
        // points.
        c.updateLayout();
    }
};

TEST_F(RectConversionTest, OverlayCanvasIsTheScreenInCanvasUnits) {
    Canvas& c = canvas();
    scaleTwice(c);
    RectTransform& root = *c.rectTransform();
    // The rectangle is measured from its centre, so it begins at minus half of 540 x 960, while
    // the position is the screen centre in pixels.
    EXPECT_TRUE(root.rect() == (Rect{-270, -480, 540, 960}));
    EXPECT_TRUE(root.position() == (Vector3{540, 960, 0}));
    RectTransform& child = rotatedChild(c);
    check(child, nullptr);
    // x = 840 is 420 units, 50 to the right of the pivot, which is local y = -50 and so exactly on
    // the edge.
    EXPECT_TRUE(RectConversion::rectangleContainsScreenPoint(child, {840, 1060}, nullptr))
        << "edges count as inside";
}

TEST_F(RectConversionTest, CameraCanvasFacesItsCameraWhereverItLooks) {
    Camera& cam = make("cam").addComponent<Camera>();
    cam.transform().setPosition({5, -3, 8});
    cam.transform().setEulerAngles({10, 200, 5});
    Canvas& c = canvas("Canvas", RenderMode::ScreenSpaceCamera);
    c.worldCamera = &cam;
    c.planeDistance = 40;
    scaleTwice(c);
    Transform& root = c.transform();
    EXPECT_TRUE(root.position() == cam.transform().position() + cam.transform().forward() * 40);
    // 60 degrees of view at 40 units is 2 * 40 * tan 30 high, spread over 960 units.
    EXPECT_NEAR(root.lossyScale().y, 80 * std::tan(Mathf::PI / 6) / 960, 1e-6f);
    RectTransform& child = rotatedChild(c);
    // The same probes hold as for the overlay, because the canvas fills the camera's view wherever
    // the camera stands.
    check(child, &cam);
    // Without its camera the same canvas behaves as an overlay.
    c.worldCamera = nullptr;
    // The canvas still sits on the camera's plane from the last layout and has to be placed again
    // before it is probed.
    c.updateLayout();
    check(child, nullptr);
}

TEST_F(RectConversionTest, WorldCanvasIsMetWhereTheCameraRayCrossesItsPlane) {
    Camera& cam = make("cam").addComponent<Camera>();
    Canvas& c = canvas("Canvas", RenderMode::WorldSpace);
    auto& root = *c.rectTransform();
    root.setSizeDelta({540, 960});
    root.setPosition({0, 0, 10});
    root.setEulerAngles({0, 30, 0});
    // At this scale the 540 x 960 units become 5.4 x 9.6 in the world, 10 in front of a camera at
    // the origin.
    root.setLocalScale({0.01f, 0.01f, 0.01f});
    RectTransform& child = rotatedChild(c);

    // Canvas point (100, 80) is world (0, 0, 10) + 0.01 * (100 cos30, 80, -100 sin30).
    const float cos30 = std::sqrt(3.0f) / 2, tan30 = 1 / std::sqrt(3.0f);
    Vector3 w{cos30, 0.8f, 10 - 0.5f};
    float aspect = 1080.0f / 1920.0f;
    // Half the view's height at depth z is z * tan 30, and half its width is that times the
    // aspect. With z = 9.5 the point comes out near (691.6, 1100).
    Vector2 screen{540 + 540 * w.x / (w.z * tan30 * aspect), 960 + 960 * w.y / (w.z * tan30)};
    Vector2 local;
    ASSERT_TRUE(RectConversion::screenPointToLocalPointInRectangle(child, screen, &cam, local));
    // Canvas point (100, 80) is also the first probe, so the local point is again (15, 0).
    EXPECT_NEAR(local.x, 15, 0.02f);
    EXPECT_NEAR(local.y, 0, 0.02f);
    EXPECT_EQ(c.eventCamera(), nullptr) << "no main camera yet";
    // The canvas names no camera of its own, so the one tagged as main is used as soon as there is
    // one.
    cam.gameObject().setTag(std::string(Camera::MainTag));
    EXPECT_EQ(c.eventCamera(), &cam);

    // Seen edge-on, or from behind the camera, there is no point.
    root.setEulerAngles({0, 90, 0});
    EXPECT_FALSE(
        RectConversion::screenPointToLocalPointInRectangle(child, {540, 960}, &cam, local));
    root.setEulerAngles({0, 0, 0});
    // Now the canvas faces the camera squarely but is 10 behind it, so only the missing point in
    // front can make the call fail.
    root.setPosition({0, 0, -10});
    EXPECT_FALSE(
        RectConversion::screenPointToLocalPointInRectangle(child, {540, 960}, &cam, local));
}

TEST_F(RectConversionTest, WorldPointsLandInCanvasCoordinates) {
    Camera& cam = make("cam").addComponent<Camera>();
    // At 90 degrees half the view's height equals the depth: (0, -2.5, 5) is half way down, 480
    // pixels or 240 canvas units.
    cam.fieldOfView = 90;
    // No camera is passed to the conversion below, so the main tag is what lets it find this one.
    cam.gameObject().setTag(std::string(Camera::MainTag));
    Canvas& c = canvas();
    scaleTwice(c);
    // (5, 0, 10) is at viewport x 0.5 + 0.5 * 5 / (10 * aspect): screen x 1020, canvas x 240.
    struct Case {
        Vector3 world;
        Vector2 canvas;
    } cases[] = {{{0, 0, 10}, {0, 0}}, {{5, 0, 10}, {240, 0}}, {{0, -2.5f, 5}, {0, -240}}};
    for (const Case& k : cases) {
        Vector2 local;
        ASSERT_TRUE(RectConversion::worldToLocalPointInRectangle(*c.rectTransform(), k.world,
                                                                 nullptr, nullptr, local));
        EXPECT_NEAR(local.x, k.canvas.x, 0.01f);
        EXPECT_NEAR(local.y, k.canvas.y, 0.01f);
    }
    // Without a camera the world's x and y are taken as screen pixels and z is dropped.
    EXPECT_TRUE(RectConversion::worldToScreenPoint(nullptr, {3, 4, 5}) == (Vector2{3, 4}));
}

TEST_F(RectConversionTest, ScreenCanvasFollowsTheScreenAndTheScaler) {
    Canvas& c = canvas();
    auto& s = c.gameObject().addComponent<CanvasScaler>();
    s.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s.referenceResolution = {1080, 1920};
    // The width and height ratios to 1080 x 1920 decide the factor. For 1080 x 2400 they are 1 and
    // 1.25: match 0 takes the first, 1 the second, and 0.5 their geometric mean. For 2160 x 1920
    // they are 2 and 1: Expand takes the smaller and Shrink the larger. At 540 x 960 both are 0.5,
    // so the match value makes no difference.
    struct Case {
        int w, h;
        CanvasScaler::ScreenMatchMode mode;
        float match;
        float factor;
    } cases[] = {
        {1080, 1920, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0, 1},
        {1080, 2400, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0, 1},
        {1080, 2400, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 1, 1.25f},
        {1080, 2400, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.5f, std::sqrt(1.25f)},
        {2160, 1920, CanvasScaler::ScreenMatchMode::Expand, 0, 1},
        {2160, 1920, CanvasScaler::ScreenMatchMode::Shrink, 0, 2},
        {540, 960, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.3f, 0.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " match " << k.match);
        engine->screen().width = k.w;
        engine->screen().height = k.h;
        s.screenMatchMode = k.mode;
        s.matchWidthOrHeight = k.match;
        // The frame carries the changed screen and settings over to the canvas.
        engine->frame();
        EXPECT_NEAR(c.scaleFactor(), k.factor, 1e-5f);
        Vector2 size = c.rectTransform()->rect().size();
        // Size times factor is the screen again: at 1.25, 1080 x 2400 pixels are 864 x 1920 units.
        EXPECT_NEAR(size.x, k.w / k.factor, 1e-2f);
        EXPECT_NEAR(size.y, k.h / k.factor, 1e-2f);
        EXPECT_TRUE(c.transform().position() == (Vector3{k.w / 2.0f, k.h / 2.0f, 0}));
    }
    s.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    s.scaleFactor = 3;
    engine->frame();
    EXPECT_EQ(c.scaleFactor(), 3.0f);
    // With the scaler switched off, a factor set on the canvas itself is the one that counts.
    s.setEnabled(false);
    c.setScaleFactor(0.5f);
    EXPECT_EQ(c.scaleFactor(), 0.5f);
}

} // namespace
