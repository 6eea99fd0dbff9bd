/*
 * Checks how a camera maps points between world, viewport and screen, which camera counts as the
 * main one, and how fog settings follow the engine. Expected points are worked out by hand from
 * the view size and aspect, or checked by mapping a point out and back. Screen points start at the
 * lower-left corner with y upwards, and their z is the depth along the viewing direction. Unless a
 * test sets another size, the screen is 1080 x 1920.
 */
#include "EngineFixture.h"

#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"

#include <cmath>

using namespace vx;

namespace {

void expectNear(Vector3 a, Vector3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class CameraTest : public test::EngineTest {
protected:
    Camera& camera(const char* name = "cam") { return make(name).addComponent<Camera>(); }
};

TEST_F(CameraTest, PerspectiveProjectionAgreesWithHandComputedPoints) {
    engine->screen() = {1000, 500};
    Camera& cam = camera();
    cam.fieldOfView = 90; // half-height = distance
    // Aspect 2: half-width = 2 x distance.
    expectNear(cam.worldToScreenPoint({0, 0, 5}), {500, 250, 5});
    // At depth 5 the view reaches 10 sideways and 5 up, so this point is the upper-right corner.
    // The next one lies halfway to the lower-left corner: 500 - 250 = 250 and 250 - 125 = 125.
    expectNear(cam.worldToScreenPoint({10, 5, 5}), {1000, 500, 5});
    expectNear(cam.worldToScreenPoint({-5, -2.5f, 5}), {250, 125, 5});
    expectNear(cam.worldToViewportPoint({5, 0, 5}), {0.75f, 0.5f, 5});
    EXPECT_NEAR(cam.aspect(), 2.0f, 1e-6f);

    // Turned to look along +X from (1, 2, 3): a point straight ahead lands in the centre.
    cam.transform().setPosition({1, 2, 3});
    cam.transform().setEulerAngles({0, 90, 0});
    // Depth is measured from the camera: 11 - 1 = 10 here, and -9 - 1 = -10 for the point behind
    // it.
    expectNear(cam.worldToScreenPoint({11, 2, 3}), {500, 250, 10});
    // Behind it: negative depth.
    expectNear(cam.worldToScreenPoint({-9, 2, 3}), {500, 250, -10});
}

TEST_F(CameraTest, WorldScreenRoundTripsInBothProjections) {
    Camera& cam = camera();
    cam.transform().setPosition({3, -2, -10});
    // Turning about all three axes keeps a mistake in rotation order from cancelling out.
    cam.transform().setEulerAngles({20, -35, 10});
    const Vector3 points[] = {{0, 0, 0}, {4, 5, -3}, {-7, 1, 12}, {3.5f, -2.2f, 0.4f}};
    for (bool ortho : {false, true}) {
        cam.orthographic = ortho;
        cam.orthographicSize = 7;
        for (Vector3 p : points) {
            SCOPED_TRACE(ortho ? "orthographic" : "perspective");
            Vector3 s = cam.worldToScreenPoint(p);
            // The way back works only because s.z carries the depth; x and y alone describe a
            // whole ray.
            expectNear(cam.screenToWorldPoint(s), p);
            Vector3 v = cam.worldToViewportPoint(p);
            expectNear(cam.viewportToScreenPoint(v), s);
            expectNear(cam.screenToViewportPoint(s), v);
            // The ray through the screen point passes through the world point.
            Ray r = cam.screenPointToRay(s.xy());
            Vector3 toP = p - r.origin;
            // Removing the part along the ray leaves the distance from the point to the ray. This
            // holds only for a direction of length one, which is checked below.
            Vector3 off = toP - r.direction * Vector3::dot(toP, r.direction);
            EXPECT_LT(off.magnitude(), 2e-3f);
            EXPECT_NEAR(r.direction.magnitude(), 1.0f, 1e-5f);
        }
    }
    cam.orthographic = false;
    Ray centre = cam.screenPointToRay({540, 960});
    expectNear(centre.direction, cam.transform().forward());
    // The ray starts 0.3 in front of the camera, not at its position.
    expectNear(centre.origin, cam.transform().position() + cam.transform().forward() * 0.3f);
}

TEST_F(CameraTest, OrthographicSizeIsHalfTheViewHeight) {
    Camera& cam = camera(); // 1080 x 1920
    cam.orthographic = true;
    cam.orthographicSize = 4;
    expectNear(cam.worldToScreenPoint({0, 4, 1}), {540, 1920, 1});
    // Half the height is 4, so half the width is 4 x 1080 / 1920 = 2.25, and this point is the
    // lower-right corner.
    expectNear(cam.worldToScreenPoint({4 * 1080.0f / 1920.0f, -4, 1}), {1080, 0, 1});
}

TEST_F(CameraTest, ViewportRectPlacesTheCameraOnPartOfTheScreen) {
    Camera& cam = camera();
    cam.rect = {0.5f, 0, 0.5f, 0.5f}; // the lower-right quarter of 1080 x 1920
    EXPECT_EQ(cam.pixelRect(), (Rect{540, 0, 540, 960}));
    EXPECT_NEAR(cam.aspect(), 540.0f / 960.0f, 1e-6f);
    // The centre of the camera's own area: 540 + 540 / 2 = 810 across and 960 / 2 = 480 up.
    expectNear(cam.worldToScreenPoint({0, 0, 2}), {810, 480, 2});
    // A set aspect replaces the one derived from the area until resetAspect() is called.
    cam.setAspect(1.0f);
    EXPECT_EQ(cam.aspect(), 1.0f);
    cam.resetAspect();
    EXPECT_NEAR(cam.aspect(), 540.0f / 960.0f, 1e-6f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMain) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& untagged = camera("plain");
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& first = camera("first");
    Camera& second = camera("second");
    first.gameObject().setTag(std::string(Camera::MainTag));
    second.gameObject().setTag(std::string(Camera::MainTag));
    EXPECT_EQ(Camera::main(), &first);
    first.setEnabled(false);
    EXPECT_EQ(Camera::main(), &second);
    first.setEnabled(true);
    EXPECT_EQ(Camera::main(), &second) << "re-enabled cameras go to the end";
    // Deactivating the object takes its camera out of the running just as disabling the camera
    // does.
    second.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), &first);
    destroyImmediate(first.gameObject());
    // The second camera is still inactive and the remaining one has no tag, so there is no main
    // camera, though the untagged one is still listed.
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCameras(*engine), std::vector<Camera*>{&untagged});
}

TEST_F(CameraTest, FogBelongsToTheEngine) {
    RenderSettings& rs = RenderSettings::of(*engine);
    EXPECT_EQ(RenderSettings::current(), &rs);
    rs.fogColor = Color::red();
    engine->changeScene("other");
    EXPECT_EQ(RenderSettings::current()->fogColor, Color::red());
    // The newest engine becomes the current one and brings its own default fog colour; rs still
    // refers to the settings of the fixture's engine.
    Engine second;
    EXPECT_NE(RenderSettings::current(), &rs);
    EXPECT_EQ(RenderSettings::current()->fogColor, (Color{0.5f, 0.5f, 0.5f, 1}));

    rs.fog = true;
    rs.fogMode = FogMode::Linear;
    rs.fogStartDistance = 10;
    rs.fogEndDistance = 30;
    EXPECT_FLOAT_EQ(rs.fogFactor(5), 1.0f);
    // Linear fog gives (30 - 20) / (30 - 10) = 0.5. The factor is the share left unfogged, held at
    // 1 before the start and 0 past the end.
    EXPECT_FLOAT_EQ(rs.fogFactor(20), 0.5f);
    EXPECT_FLOAT_EQ(rs.fogFactor(40), 0.0f);
    rs.fogMode = FogMode::Exponential;
    rs.fogDensity = 0.1f;
    // Density times distance is 0.1 x 10 = 1, hence exp(-1).
    EXPECT_NEAR(rs.fogFactor(10), std::exp(-1.0f), 1e-6f);
}

} // namespace
