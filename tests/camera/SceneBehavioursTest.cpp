/*
 * Puts small scene components on fresh objects, runs a few frames or calls a setter, and compares
 * the resulting transform, colour or rectangle with worked-out values. Several tests then take
 * away what the component depends on, such as its target, the main camera or a parent rectangle,
 * and check that it leaves its object as it was. The last test needs no engine: it looks the types
 * up in the registry and checks their field lists and some defaults.
 */
#include "EngineFixture.h"

#include "VectorExpect.h"
#include "camera/AutoCreateInstance.h"
#include "camera/AutoRotation.h"
#include "camera/CameraBackgroundColor.h"
#include "camera/LookAtCamera.h"
#include "camera/MouseFollower.h"
#include "camera/MySmoothFollow.h"
#include "camera/SceneMarkers.h"
#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/RectTransform.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/Canvas.h"

#include <string>
#include <vector>

using namespace vx;

namespace {

using test::expectNear;

using SceneBehavioursTest = test::EngineTest;

TEST_F(SceneBehavioursTest, SmoothFollowClosesItsFractionOnTheChosenAxesOnly) {
    Transform& target = make("target").transform();
    target.setPosition({8, 8, 8});
    GameObject& go = make("follower");
    MySmoothFollow& f = go.addComponent<MySmoothFollow>();
    f.target = &target;
    f.smooth = 0.5f;
    // Just y is switched on, so x and z stay 0 although the target is at 8 on those axes too. Each
    // frame halves the gap in y: 8, 4, 2, 1.
    f.y = true;
    for (float expectedY : {4.0f, 6.0f, 7.0f}) {
        engine->frame();
        expectNear(go.transform().position(), {0, expectedY, 0});
    }
    // The same per tick whatever the frame time.
    engine->frame(0.5f);
    expectNear(go.transform().position(), {0, 7.5f, 0});

    destroyImmediate(target.gameObject());
    engine->frame();
    expectNear(go.transform().position(), {0, 7.5f, 0});
}

TEST_F(SceneBehavioursTest, AutoRotationTurnsAboutItsOwnOrTheWorldAxis) {
    GameObject& spinner = make("spinner");
    spinner.addComponent<AutoRotation>();
    // Defaults: one degree per second about the vertical axis.
    engine->runFrames(60);
    expectNear(spinner.transform().eulerAngles(), {0, 1, 0}, 1e-3f);

    // Pitched to face down, its own up is a world horizontal: turning about it swings the
    // forward axis round, while turning about the world vertical leaves it pointing down.
    struct Case {
        bool worldSpace;
        bool staysDown;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worldSpace);
        GameObject& go = make("pitched");
        go.transform().setEulerAngles({90, 0, 0});
        AutoRotation& r = go.addComponent<AutoRotation>();
        // Over the same sixty frames this is a quarter turn.
        r.speed = 90;
        r.worldSpace = c.worldSpace;
        const Vector3 before = go.transform().forward();
        expectNear(before, {0, -1, 0});
        engine->runFrames(60);
        const Vector3 after = go.transform().forward();
        if (c.staysDown) {
            expectNear(after, before, 1e-3f);
        } else {
            EXPECT_NEAR(after.y, 0, 1e-3f);
            // The quarter turn brings the forward axis level and onto world X; the absolute value
            // accepts either direction of spin.
            EXPECT_NEAR(std::abs(after.x), 1, 1e-3f);
        }
    }
}

TEST_F(SceneBehavioursTest, BackgroundColourGoesToTheCameraAndTheFog) {
    GameObject& go = make("camera");
    Camera& cam = go.addComponent<Camera>();
    CameraBackgroundColor& bg = go.addComponent<CameraBackgroundColor>();
    EXPECT_TRUE(bg.backgroundColor() == (Color{0, 0, 0, 0}));
    const Color first{1, 0, 0, 1}, second{0.2f, 0.4f, 0.6f, 0.8f};
    bg.setBackgroundColor(first);
    // The second call must replace the first in all three places checked below: the component, the
    // camera and the fog.
    bg.setBackgroundColor(second);
    EXPECT_TRUE(bg.backgroundColor() == second);
    EXPECT_TRUE(cam.backgroundColor == second);
    EXPECT_TRUE(RenderSettings::of(*engine).fogColor == second);

    // Without a camera on its object only the fog changes.
    CameraBackgroundColor& lone = make("lone").addComponent<CameraBackgroundColor>();
    lone.setBackgroundColor(first);
    EXPECT_TRUE(RenderSettings::of(*engine).fogColor == first);
    EXPECT_TRUE(cam.backgroundColor == second);
}

TEST_F(SceneBehavioursTest, LookAtCameraFacesTheMainCamera) {
    GameObject& camGo = make("main");
    // The tag is what marks this camera as the main one.
    camGo.setTag(std::string(Camera::MainTag));
    camGo.addComponent<Camera>();
    camGo.transform().setPosition({3, 4, 0});
    GameObject& go = make("sign");
    go.transform().setEulerAngles({10, 20, 30});
    go.addComponent<LookAtCamera>();
    engine->frame();
    // From the origin to (3, 4, 0) the distance is 5, so the unit direction is (0.6, 0.8, 0). The
    // tilt set earlier must leave no trace in it.
    expectNear(go.transform().forward(), {0.6f, 0.8f, 0});

    // With no main camera it stays as it is.
    destroyImmediate(camGo);
    go.transform().setEulerAngles({0, 0, 0});
    engine->frame();
    expectNear(go.transform().forward(), {0, 0, 1});
}

TEST_F(SceneBehavioursTest, MouseFollowerSitsUnderThePointerInItsParentsRectangle) {
    GameObject& canvasGo = make("Canvas", nullptr, true);
    // Lays the canvas out before the frame, so the cursor's parent already has its rectangle when
    // the pointer is converted.
    canvasGo.addComponent<Canvas>().updateLayout();
    GameObject& cursor = make("cursor", &canvasGo.transform(), true);
    cursor.addComponent<MouseFollower>();
    // The overlay canvas covers the 1080 x 1920 screen with its pivot at the centre.
    engine->input().feed().setPointer({640, 1010});
    engine->frame();
    const Vector2 at = static_cast<RectTransform&>(cursor.transform()).anchoredPosition();
    EXPECT_NEAR(at.x, 100, 1e-3f);
    EXPECT_NEAR(at.y, 50, 1e-3f);

    // Under a parent without a rectangle it does nothing.
    GameObject& plain = make("plain");
    // The stray has a rectangle of its own but its parent has a plain transform, so there is
    // nothing to measure the pointer against.
    GameObject& stray = make("stray", &plain.transform(), true);
    stray.addComponent<MouseFollower>();
    engine->frame();
    EXPECT_TRUE(static_cast<RectTransform&>(stray.transform()).anchoredPosition() ==
                Vector2::zero());
}

// An empty list still demands that the type is registered and creatable; it just has no fields.
// Names are compared in registration order, and a field is listed under its registered name, as
// with _backgroundColor.
TEST(SceneBehavioursData, EveryBehaviourIsRegisteredWithItsFields) {
    struct Case {
        const char* type;
        std::vector<std::string> fields;
    } cases[] = {
        {"MySmoothFollow", {"target", "smooth", "x", "y", "z"}},
        {"LookAtCamera", {}},
        {"MouseFollower", {}},
        {"AutoRotation", {"axis", "speed", "worldSpace"}},
        {"CameraBackgroundColor", {"_backgroundColor"}},
        {"AutoCreateInstance", {"instanceTemplate"}},
        {"FitScreenCamera", {}},
        {"LevelParent", {}},
        {"MyPlayerSet", {"AppName", "Version", "icons", "VersionCode", "PackageName"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const TypeInfo* info = Registry::find(c.type);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->creatable());
        std::vector<std::string> names;
        for (const FieldInfo* f : info->fields())
            names.push_back(f->name());
        EXPECT_EQ(names, c.fields);
    }
    // These two are built directly, without a scene object, to read the defaults their members
    // start with.
    MyPlayerSet set;
    EXPECT_EQ(set.VersionCode, 1);
    EXPECT_TRUE(set.AppName.empty() && set.icons.empty());
    MySmoothFollow follow;
    EXPECT_EQ(follow.smooth, 1.0f);
    EXPECT_FALSE(follow.x || follow.y || follow.z);
}

} // namespace
