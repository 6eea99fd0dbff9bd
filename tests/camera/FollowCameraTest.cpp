/*
 * Steps a camera rig by hand and compares its pose, field of view, orthographic size and occluder
 * fading with values worked out from the smoothing rules. rig() and frameRig() create a target and
 * a camera and keep them in the fixture's pointers, through which a test moves the target or tunes
 * the follower; calling one again replaces those pointers. On the frame tick one engine->frame(dt)
 * is one smoothing step, so rate times dt is the share of the gap it closes. The occluder fixture
 * adds two loaded materials and a slab that can stand in the line of sight.
 */
#include "EngineFixture.h"

#include "VectorExpect.h"
#include "camera/FollowCamera.h"
#include "platform/assets/Registry.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/RectTransform.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"

#include <cmath>

using namespace vx;

namespace {

using test::expectNear;

class FollowCameraTest : public test::EngineTest {
protected:
    // The root has to be set before material() is called, because that loads by a path relative to
    // it.
    void SetUp() override { Resources::of(*engine).setRoot(VX_SOURCE_DIR "/assets"); }

    // A camera object at the origin following a target at targetAt; no steps run yet.
    FollowCamera& rig(Vector3 targetAt = {0, 0, 10}) {
        target = &make("target").transform();
        target->setPosition(targetAt);
        GameObject& go = make("camera");
        cam = &go.addComponent<Camera>();
        follow = &go.addComponent<FollowCamera>();
        follow->cameraTarget = target;
        return *follow;
    }
    // Frame-tick stepping, so one frame is exactly one step of dt.
    FollowCamera& frameRig(Vector3 targetAt = {0, 0, 10}) {
        // rig() leaves the follower on the physics tick, where one frame may hold several steps;
        // switching that off makes the expected fractions simple products.
        rig(targetAt).setUseFixedUpdate(false);
        return *follow;
    }
    Vector3 cameraPos() const { return follow->transform().position(); }
    Material* material(const char* path) { return Resources::of(*engine).load<Material>(path); }

    Transform* target = nullptr;
    Camera* cam = nullptr;
    FollowCamera* follow = nullptr;
};

// Behind and above the target at (0, 0, 10) by the default distances.
const Vector3 wanted{0, 1.3f, 10 - 1.7f};

TEST_F(FollowCameraTest, RegistersItsPublicFieldsInOrderWithTheirDefaults) {
    const TypeInfo* info = Registry::find("FollowCamera");
    ASSERT_NE(info, nullptr);
    std::vector<std::string> names;
    for (const FieldInfo* f : info->fields())
        names.push_back(f->name());
    // The vectors are compared element by element, so a field that is added, renamed or moved in
    // the registration fails here.
    const std::vector<std::string> expected = {
        "distanceAway",         "distanceUp",  "targetSmooth",       "cameraSmooth",
        "useCameraTargetSpace", "direction",   "targetOffset",       "cameraOffset",
        "cameraTarget",         "cameraPoint", "hasBuildingAtFront", "fitScreenWidth"};
    EXPECT_EQ(names, expected);

    FollowCamera& f = make("c").addComponent<FollowCamera>();
    EXPECT_EQ(f.distanceAway, 1.7f);
    EXPECT_EQ(f.distanceUp, 1.3f);
    EXPECT_EQ(f.targetSmooth, 2.0f);
    EXPECT_EQ(f.cameraSmooth, 2.0f);
    EXPECT_TRUE(f.direction == (Vector3{0, 0, -1}));
    EXPECT_TRUE(f.isUsing());
    EXPECT_FALSE(f.useCameraTargetSpace || f.hasBuildingAtFront || f.fitScreenWidth);
}

TEST_F(FollowCameraTest, SmoothingRateClosesDtTimesRateOfTheGapClampedToOne) {
    struct Case {
        float rate, dt, fraction;
    };
    // The fraction is rate x dt held between 0 and 1: 2 x 0.1 gives 0.2, 25 x 0.1 = 2.5 is cut to
    // 1, and -3 x 0.1 is raised to 0 so the camera does not run away from its goal.
    const Case cases[] = {
        {2, 0.1f, 0.2f}, {0, 0.1f, 0},  {-3, 0.1f, 0},
        {10, 0.1f, 1},   {25, 0.1f, 1}, {4, 0.05f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " dt " << c.dt);
        engine->changeScene("s");
        frameRig().cameraSmooth = c.rate;
        engine->frame(c.dt);
        expectNear(cameraPos(), wanted * c.fraction);
        // Ten more frames show that a rate of zero or below holds the camera still for good, not
        // just for the first step.
        if (c.rate <= 0) {
            engine->runFrames(10);
            expectNear(cameraPos(), Vector3::zero());
        }
    }
}

TEST_F(FollowCameraTest, StepsOnThePhysicsTickByDefaultAndOnTheFrameTickWhenAsked) {
    // A 0.1 s frame is five physics ticks of 0.02 s, each closing 4% of the gap.
    rig();
    engine->frame(0.1f);
    // One tick closes 2 x 0.02 = 0.04, leaving 0.96 of the gap; after five ticks about 0.815 is
    // left, so the camera has covered 0.185 of the way, against 0.2 for the single frame step
    // below.
    expectNear(cameraPos(), wanted * (1 - std::pow(0.96f, 5.0f)));

    engine->changeScene("frame");
    frameRig();
    engine->frame(0.1f);
    expectNear(cameraPos(), wanted * 0.2f);
}

TEST_F(FollowCameraTest, LooksAtTheSmoothedTargetPointWithTheTargetsUpAxis) {
    frameRig();
    follow->cameraSmooth = 0; // the camera stays at the origin
    // This frame runs while the target is still at (0, 0, 10), which fixes where the smoothed
    // look-at point starts before the target jumps sideways.
    engine->frame(0.1f);
    target->setPosition({10, 0, 10});
    target->setEulerAngles({0, 0, 90}); // rolled: its up is world -X
    engine->frame(0.1f);
    // The looked-at point has closed 0.2 of its gap, from (0, 0, 10) toward (10, 0, 10).
    expectNear(follow->transform().forward(), Vector3{2, 0, 10}.normalized());
    // The view direction has x = 2 / 10.2, about 0.196, so an up axis at right angles to it cannot
    // be exactly -X; its x comes to about -0.98, hence the looser bound.
    EXPECT_LT(follow->transform().up().x, -0.95f);
}

TEST_F(FollowCameraTest, FieldOfViewGapShrinksByFivePercentPerStepWhateverTheFrameRate) {
    for (float dt : {0.1f, 0.01f}) {
        SCOPED_TRACE(dt);
        engine->changeScene("s");
        frameRig();
        cam->fieldOfView = 60;
        // This frame comes before setFieldOfView, and the wanted angle still equals the camera's
        // 60, so the shrinking gap is counted from the three steps that follow.
        engine->frame(dt);
        EXPECT_FLOAT_EQ(follow->getCurrentTargetFOV(), 60);
        follow->setFieldOfView(40);
        for (int i = 0; i < 3; ++i)
            engine->frame(dt);
        // The gap of 20 becomes 20 x 0.857 = 17.15 after three steps, giving about 57.15 for both
        // frame times; unlike the position, this easing does not depend on dt.
        EXPECT_NEAR(cam->fieldOfView, 40 + 20 * std::pow(0.95f, 3.0f), 1e-4f);
    }
}

TEST_F(FollowCameraTest, SwitchedOffItLeavesTheCameraAloneAndResumesWithoutAJump) {
    frameRig();
    cam->orthographicSize = 5;
    follow->fitScreenWidth = true;
    follow->setUse(false);
    // Set while the follower is off, so the camera must keep its 60 and its size of 5 through the
    // next five frames.
    follow->setFieldOfView(20);
    engine->runFrames(5);
    EXPECT_EQ(cam->fieldOfView, 60);
    EXPECT_EQ(cam->orthographicSize, 5);
    expectNear(cameraPos(), Vector3::zero());

    // Moved by hand while off: the glide starts from there.
    follow->transform().setPosition({0, 50, 0});
    follow->setUse(true);
    follow->cameraSmooth = 5; // 0.5 of the gap per 0.1 s step
    engine->frame(0.1f);
    // Half way between (0, 50, 0) and (0, 1.3, 8.3) is (0, 25.65, 4.15). A start from the position
    // held before switching off would give a far lower y.
    expectNear(cameraPos(), (Vector3{0, 50, 0} + wanted) * 0.5f);
}

TEST_F(FollowCameraTest, FitScreenWidthScalesTheAuthoredOrthographicSize) {
    Canvas& canvas = make("Canvas", nullptr, true).addComponent<Canvas>();
    canvas.gameObject().addComponent<CanvasScaler>().referenceResolution = {1080, 1920};
    // The design height is 1920, so the size grows by 2400 / 1920 = 1.25 and the authored 4
    // becomes 5.
    engine->screen().height = 2400;
    frameRig();
    cam->orthographic = true;
    cam->orthographicSize = 4;
    engine->frame(0.1f);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 4) << "off by default";
    follow->fitScreenWidth = true;
    // Three frames are needed to tell scaling from compounding: multiplying the current size each
    // time would give 5, 6.25 and 7.81.
    for (int i = 0; i < 3; ++i) {
        engine->frame(0.1f);
        EXPECT_FLOAT_EQ(cam->orthographicSize, 5) << "from the authored size, not compounded";
    }
}

TEST_F(FollowCameraTest, FitScreenWidthWithoutADesignSizeKeepsTheAuthoredSize) {
    frameRig(); // no canvas, so no reference resolution
    cam->orthographicSize = 4;
    follow->fitScreenWidth = true;
    engine->frame(0.1f);
    EXPECT_EQ(cam->orthographicSize, 4);
}

TEST_F(FollowCameraTest, PinnedCameraPointWinsOverCameraPointAndCancellingGlidesBack) {
    frameRig();
    follow->cameraSmooth = 10; // lands in one 0.1 s step
    Transform& point = make("point").transform();
    point.setPosition({5, 5, 5});
    follow->cameraPoint = &point;
    // Both a cameraPoint and a pin are now set; the frame below lands on the pin, which shows
    // which of the two wins.
    follow->setFixedCameraPosition({-4, 2, 0});
    engine->frame(0.1f);
    expectNear(cameraPos(), {-4, 2, 0});

    follow->cancelFixedCameraPosition();
    follow->cameraSmooth = 5;
    engine->frame(0.1f);
    // The glide starts at the pinned (-4, 2, 0), and 5 x 0.1 closes half of the way to (5, 5, 5).
    expectNear(cameraPos(), Vector3{0.5f, 3.5f, 2.5f});
    // Each step halves the gap, so twenty of them shrink the largest part, 4.5, to about 0.000004,
    // well inside the tolerance.
    for (int i = 0; i < 20; ++i)
        engine->frame(0.1f);
    expectNear(cameraPos(), {5, 5, 5}, 1e-3f);

    // Without cameraPoint the derived point is behind the target again.
    follow->cameraPoint = nullptr;
    follow->cameraSmooth = 10;
    engine->frame(0.1f);
    expectNear(cameraPos(), wanted);
}

TEST_F(FollowCameraTest, ImmediatePinsMoveAtOnceAndAlignToTransformKeepsTheViewingDistance) {
    struct Case {
        float away, up, distance;
    };
    // Coinciding points give a distance of 1.
    const Case cases[] = {{3, 4, 5}, {0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        engine->changeScene("s");
        frameRig();
        follow->distanceAway = c.away;
        follow->distanceUp = c.up;
        follow->direction = {0, 0, -1};
        engine->frame(0.1f);

        Transform& pose = make("pose").transform();
        pose.setPosition({7, 1, -2});
        pose.setEulerAngles({0, 90, 0}); // looks along +X
        // No frame runs between this call and the checks, so the pose has to be applied inside the
        // call itself. The target is pinned along the pose's forward axis: x = 7 + 5 = 12 in the
        // first case.
        follow->alignToTransform(&pose, true);
        expectNear(cameraPos(), {7, 1, -2});
        expectNear(follow->getTargetPosition(), Vector3{7 + c.distance, 1, -2});
        expectNear(follow->transform().forward(), {1, 0, 0});

        // With the pins dropped, the target point comes from the real target again, which has
        // stayed at (0, 0, 10).
        follow->cancelFixedPositions();
        expectNear(follow->getTargetPosition(), {0, 0, 10});
    }
}

TEST_F(FollowCameraTest, TargetSpaceCarriesDirectionUpAndOffsetsByTheTargetsFrame) {
    rig({1, 2, 3});
    target->setEulerAngles({0, 90, 0}); // forward +X, right -Z
    target->setLocalScale({2, 2, 2});
    follow->useCameraTargetSpace = true;
    follow->distanceAway = 1;
    follow->distanceUp = 1;
    follow->targetOffset = {0, 0, 1};
    follow->cameraOffset = {1, 0, 0};
    follow->cameraSmooth = 0; // the snap alone places the camera
    // Target point: (1, 2, 3) + 2 x forward.
    expectNear(follow->getTargetPosition(), {3, 2, 3});

    // By the target: up, 2 x back, and both offsets on world axes.
    const Vector3 byTarget = Vector3{1, 2, 3} + Vector3{0, 0, 1} + Vector3{0, 1, 0} +
                             Vector3{-2, 0, 0} + Vector3{1, 0, 0};
    expectNear(follow->getCameraPositionByTarget(), byTarget);
    follow->resetCameraPositionByTarget();
    expectNear(cameraPos(), byTarget);
    // The pin is gone again: the wanted point is derived, with cameraOffset as 2 x right.
    expectNear(follow->getCameraPosition(),
               Vector3{3, 2, 3} + Vector3{0, 1, 0} + Vector3{-2, 0, 0} + Vector3{0, 0, -2});

    follow->useCameraTargetSpace = false;
    expectNear(follow->getTargetPosition(), {1, 2, 4});
    // One physics tick, as rig() keeps fixed stepping on. In world space neither rotation nor
    // scale counts, so the wanted point is (2, 3, 3).
    engine->frame(0.02f);
    expectNear(follow->getCameraPosition(),
               Vector3{1, 2, 4} + Vector3{0, 1, 0} + Vector3{0, 0, -1} + Vector3{1, 0, 0});
}

TEST_F(FollowCameraTest, WithoutATargetTheTargetPointIsTheOriginPlusItsOffset) {
    frameRig();
    destroyImmediate(target->gameObject());
    follow->targetOffset = {0, 3, 0};
    EXPECT_TRUE(follow->getTargetPosition() == (Vector3{0, 3, 0}));
    // A pinned target point still gets targetOffset added: (4, 0, 0) + (0, 3, 0).
    follow->setFixedTargetPosition({4, 0, 0});
    EXPECT_TRUE(follow->getTargetPosition() == (Vector3{4, 3, 0}));
    engine->frame(0.1f);
    EXPECT_TRUE(std::isfinite(cameraPos().x));
}

// Places the camera so that its line to the target is known, and loads the two materials whose
// state shows whether a fade took place. The base SetUp has to run first because it sets the asset
// root.
class FollowCameraOccluderTest : public FollowCameraTest {
protected:
    void SetUp() override {
        FollowCameraTest::SetUp();
        engine->layers().setName(8, "debris");
        wall = material("materials/wall");
        glass = material("materials/glass");
        ASSERT_NE(wall, nullptr);
        ASSERT_NE(glass, nullptr);
        frameRig();
        // Camera at (0, 1.3, 0) looking at (0, 0, 10); snapped in every step.
        follow->distanceAway = 10;
        follow->cameraSmooth = 100;
    }
    GameObject& slab(int layer) {
        GameObject& go = make("slab");
        go.setLayer(layer);
        // Half way to z = 10 the line from height 1.3 down to 0 passes at 0.65, so the slab is
        // centred on it.
        go.transform().setPosition({0, 0.65f, 5});
        go.addComponent<BoxCollider>().setSize({4, 4, 0.2f});
        return go;
    }
    // Checks the keyword, queue, blend factor and alpha together, so a fade that sets just some of
    // them does not count.
    static bool faded(const Material& m) {
        return m.isKeywordEnabled("_ALPHABLEND_ON") && m.rawRenderQueue() == 3000 &&
               m.getInt("_SrcBlend") == 5 && m.color().a == 0.5f;
    }
    static bool opaque(const Material& m) {
        return m.keywords().empty() && m.rawRenderQueue() == -1 && m.getInt("_SrcBlend") == 1 &&
               m.color().a == 1.0f;
    }
    Material* wall = nullptr;
    Material* glass = nullptr;
};

TEST_F(FollowCameraOccluderTest, TheMaterialsAreLeftAloneUntilTheAnswerChanges) {
    // Untouched on a fresh camera: the remembered state is already "not occluded".
    wall->setRenderQueue(1234);
    const Color before = glass->color().withAlpha(0.3f);
    glass->setColor(before);
    slab(8);
    engine->runFrames(3);
    EXPECT_FALSE(follow->hasBuildingAtFront) << "the test is off";
    EXPECT_EQ(wall->rawRenderQueue(), 1234);
    EXPECT_EQ(glass->color(), before);
}

TEST_F(FollowCameraOccluderTest, DebrisBetweenCameraAndTargetFadesBothMaterialsOnce) {
    const Color wallRgb = wall->color();
    GameObject& s = slab(8);
    follow->setCheckFrontBuildingEnabled(true);
    engine->frame(0.1f);
    EXPECT_TRUE(follow->hasBuildingAtFront);
    EXPECT_TRUE(faded(*wall));
    EXPECT_TRUE(faded(*glass));
    EXPECT_EQ(wall->color(), wallRgb.withAlpha(0.5f)) << "only the alpha changes";

    // Still occluded: no step touches the materials again.
    wall->setRenderQueue(1111);
    engine->frame(0.1f);
    EXPECT_EQ(wall->rawRenderQueue(), 1111);

    // An inactive slab no longer blocks the line, so the answer flips back and the next step must
    // restore both materials.
    s.setActive(false);
    engine->frame(0.1f);
    EXPECT_FALSE(follow->hasBuildingAtFront);
    EXPECT_TRUE(opaque(*wall));
    EXPECT_TRUE(opaque(*glass));
    EXPECT_EQ(wall->color(), wallRgb);

    // Assets dropped by the cache are passed over, not touched.
    Resources::of(*engine).unloadAll();
    s.setActive(true);
    engine->frame(0.1f);
    EXPECT_TRUE(follow->hasBuildingAtFront);
}

TEST_F(FollowCameraOccluderTest,
       OnlyTheDebrisLayerWithinTheSegmentCountsAndSwitchingOffUndoesTheFade) {
    struct Case {
        int layer;
        float slabZ;
        bool occluded;
    };
    // Layer 0 is not an occluder; a slab behind the target lies past the segment's end.
    const Case cases[] = {{8, 5, true}, {0, 5, false}, {8, 12, false}, {8, -2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << " z " << c.slabZ);
        GameObject& s = slab(c.layer);
        s.transform().setPosition({0, 0.65f, c.slabZ});
        follow->setCheckFrontBuildingEnabled(true);
        engine->frame(0.1f);
        EXPECT_EQ(follow->hasBuildingAtFront, c.occluded);
        EXPECT_EQ(faded(*wall), c.occluded);

        follow->setCheckFrontBuildingEnabled(false);
        // The undo happens in a step, not in the setter, so a frame has to pass before the state
        // is checked.
        engine->frame(0.1f);
        EXPECT_FALSE(follow->hasBuildingAtFront);
        EXPECT_TRUE(opaque(*wall));
        // Removed at once, or this slab would still block the line in the next case.
        destroyImmediate(s);
    }
}

} // namespace
