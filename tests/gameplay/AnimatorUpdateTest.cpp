/*
 * Drives AnimatorUpdate on a small jointed hero and reads back the animator's "state" number, the
 * hero's heading and the physics state of its bones. A typical test sets a velocity or calls an
 * action, ticks a number of fixed steps, and then compares. The component is added after the body,
 * animator and bones, and the first tick lets it set itself up from them. Tests that need a fresh
 * hero call rebuild(), which replaces the whole engine, so pointers taken before it must not be
 * used afterwards.
 */
#include "EngineFixture.h"

#include "gameplay/AnimatorUpdate.h"
#include "platform/animation/Animator.h"
#include "platform/assets/Json.h"
#include "platform/assets/SceneReader.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/TrailRenderer.h"

using namespace vx;

namespace {

// Masks are written as 1 << layer, so layer 8 is the 256 that the scene data test uses for
// groundLayer.
constexpr int kGroundLayer = 8;

void expectNear(Vector3 a, Vector3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Drops the height, so that headings and distances can be compared on the ground plane alone.
Vector3 flat(Vector3 v) {
    return {v.x, 0, v.z};
}

// A weightless hero standing on a ground box, with a skeleton of jointed bones (hips, spine2
// and head above it, a leg, a trigger on the hips) under an animator that declares "state".
// The animator sits on a child "model", or on the hero itself. Every frame is one fixed step.
class AnimatorUpdateTest : public test::EngineTest {
protected:
    void SetUp() override { build(false); }

    // Needs an engine with an empty scene. The controller is filled in again on each call because
    // it belongs to the fixture and outlives a replaced engine, along with any change a test made
    // to it.
    void build(bool animatorOnRoot) {
        controller.parameters = {{"state", 0}};
        controller.animationClips = {Ref<AnimationClip>(&waveClip)};
        controller.states = {{"wave", "wave_clip", 1}};

        GameObject& ground = make("ground");
        ground.setLayer(kGroundLayer);
        // The box is 1 high, so centring it at -0.5 puts its upper face at y 0, where the hero's
        // origin stands.
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().setSize({40, 1, 40});

        hero = &make("hero");
        Rigidbody& root = hero->addComponent<Rigidbody>();
        root.setUseGravity(false);
        root.setFreezeRotation(true);
        SphereCollider& shell = hero->addComponent<SphereCollider>();
        shell.setRadius(0.4f);
        // The shell reaches from 0.6 to 1.4, clear of the ground, so contact with the floor does
        // not disturb the velocities the tests set.
        shell.setCenter({0, 1, 0});
        GameObject* skeleton = hero;
        if (!animatorOnRoot) skeleton = &make("model", &hero->transform());
        anim = &skeleton->addComponent<Animator>();
        anim->runtimeAnimatorController = &controller;

        // Positions are in world space. Hips, spine and head are 0.4 apart, the distance the
        // ragdoll test later expects the joints to keep.
        hips = &bone("hips", *skeleton, {0, 1, 0}, nullptr);
        spine = &bone("spine2", *hips, {0, 1.4f, 0}, hips);
        head = &bone("head", *spine, {0, 1.8f, 0}, spine);
        leg = &bone("leg", *hips, {0.3f, 0.5f, 0}, hips);
        // This collider has no body of its own and is a trigger, there to show that switching the
        // ragdoll leaves triggers alone.
        GameObject& sensor = make("sensor", &hips->transform());
        sensor.addComponent<SphereCollider>().setTrigger(true);

        au = &hero->addComponent<AnimatorUpdate>();
        // With the animator on the hero itself the field stays empty, so that set-up has to find
        // it.
        if (!animatorOnRoot) au->animator = anim;
        au->groundLayer = 1u << kGroundLayer;
        au->head = &head->transform();
        au->spine2 = &spine->transform();
        // The first tick comes last, so set-up sees the finished skeleton and the assigned fields.
        tick();
    }
    // Destroys all objects of the earlier engine; build() then points the fixture's members at the
    // new ones. Locals that refer to old objects are left dangling.
    void rebuild(bool animatorOnRoot) {
        engine = std::make_unique<Engine>();
        build(animatorOnRoot);
    }
    // Takes a world position, whatever the parent's place. With joinedTo the bone is tied to that
    // body, which must exist already; without it the bone is the free root of the skeleton.
    GameObject& bone(const char* name, GameObject& parent, Vector3 at, GameObject* joinedTo) {
        GameObject& b = make(name, &parent.transform());
        b.transform().setPosition(at);
        b.addComponent<Rigidbody>();
        b.addComponent<SphereCollider>().setRadius(0.1f);
        if (joinedTo) {
            ConfigurableJoint& j = b.addComponent<ConfigurableJoint>();
            j.setConnectedBody(joinedTo->getComponent<Rigidbody>());
            // Locking the three linear axes holds the bone at its distance from the other body,
            // while it may still swing round it.
            j.setXMotion(JointMotion::Locked);
            j.setYMotion(JointMotion::Locked);
            j.setZMotion(JointMotion::Locked);
        }
        return b;
    }
    // The object must have a Rigidbody, as the result is dereferenced unchecked.
    Rigidbody& body(GameObject* go) { return *go->getComponent<Rigidbody>(); }
    Rigidbody& root() { return body(hero); }
    int state() const { return anim->getInteger("state"); }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine->frame(engine->time().fixedDeltaTime());
    }
    // The hero pushed at v for a while.
    void push(Vector3 v, int frames = 10) {
        for (int i = 0; i < frames; ++i) {
            // Set again before every tick, so that what a step does to the velocity does not carry
            // over into the next.
            root().setVelocity(v);
            tick();
        }
    }
    // Leaves out the hero's own body, which is switched the opposite way to the bones.
    std::vector<GameObject*> bones() const { return {hips, spine, head, leg}; }

    AnimationClip waveClip{"wave_clip", 2};
    AnimatorController controller;
    GameObject* hero = nullptr;
    GameObject* hips = nullptr;
    GameObject* spine = nullptr;
    GameObject* head = nullptr;
    GameObject* leg = nullptr;
    Animator* anim = nullptr;
    AnimatorUpdate* au = nullptr;
};

TEST_F(AnimatorUpdateTest, SetUpStartsAnimated) {
    // No check point was assigned, so the hero's own transform stands in for it.
    EXPECT_EQ(au->inAirCheckPoint.get(), &hero->transform());
    EXPECT_EQ(au->rigidbody.get(), &root());
    EXPECT_EQ(state(), 17);
    EXPECT_EQ(au->_lastState, 17);
    EXPECT_TRUE(anim->enabled());
    EXPECT_FALSE(root().isKinematic());
    for (GameObject* b : bones()) {
        // While animated, the bones follow the animator, so their bodies are kinematic and their
        // colliders off; only the hero's own body and shell take part in physics.
        EXPECT_TRUE(body(b).isKinematic()) << b->name();
        EXPECT_FALSE(b->getComponent<SphereCollider>()->enabled()) << b->name();
    }
    EXPECT_TRUE(hero->getComponent<SphereCollider>()->enabled());

    // An animator and a body on the character's own object are found there.
    rebuild(true);
    EXPECT_EQ(au->animator.get(), anim);
    EXPECT_EQ(au->rigidbody.get(), &root());
    EXPECT_EQ(state(), 17);
}

TEST_F(AnimatorUpdateTest, SpeedPicksTheStateAndTurnsTheCharacter) {
    struct Case {
        Vector3 velocity;
        int state;
        Vector3 forward;
    };
    // Speed is the length on the ground plane, not a sum of parts: (-0.6, -0.6) is about 0.85,
    // enough to move but too slow to turn, although its parts add up to 1.2.
    const Case cases[] = {
        {{0, 0, 0}, 17, {0, 0, 1}},
        {{0.05f, 0, 0}, 17, {0, 0, 1}},
        // Moving above 0.1, turning only above 1.0.
        {{0.5f, 0, 0}, 6, {0, 0, 1}},
        {{-0.6f, 0, -0.6f}, 6, {0, 0, 1}},
        {{3, 0, 0}, 6, {1, 0, 0}},
        {{0, 0, -2}, 6, {0, 0, -1}},
        // Vertical motion alone neither moves nor turns.
        {{0, 2, 0}, 17, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        rebuild(false);
        // Five frames at 2 upwards lift the hero by 0.2, close enough for the ground ray; ten
        // would double that.
        push(c.velocity, c.velocity.y > 0 ? 5 : 10);
        EXPECT_EQ(state(), c.state) << c.velocity.x << " " << c.velocity.y << " " << c.velocity.z;
        expectNear(hero->transform().forward(), c.forward);
    }
    // Without turning, a fast character keeps its heading.
    rebuild(false);
    au->updateForward = false;
    push({3, 0, 0});
    expectNear(hero->transform().forward(), {0, 0, 1});
}

// These calls replace the number used for resting or moving, and speed still chooses between the
// two. That is why walk() shows only once the hero is pushed.
TEST_F(AnimatorUpdateTest, IdleAndMovingNumbersCanBeChanged) {
    au->sadIdle();
    tick(3);
    EXPECT_EQ(state(), 22);
    au->aimIdle();
    tick();
    EXPECT_EQ(state(), 14);
    au->walk();
    push({0.5f, 0, 0});
    EXPECT_EQ(state(), 5);
    au->walk(9);
    push({0.5f, 0, 0});
    EXPECT_EQ(state(), 9);
}

TEST_F(AnimatorUpdateTest, NoGroundMeansInAirAndHidesTheTrail) {
    GameObject& trailObject = make("trail", &hero->transform());
    trailObject.transform().setLocalPosition({0, 0.2f, 0});
    au->trailRenderer = &trailObject.addComponent<TrailRenderer>();
    // Set-up has run: a fresh character takes the trail at its own set-up.
    rebuild(false);
    GameObject& trail = make("trail", &hero->transform());
    trail.transform().setLocalPosition({1, 0.2f, 0});
    // Clearing the flag lets init() run a second time, now with the trail assigned.
    au->_initialized = false;
    au->trailRenderer = &trail.addComponent<TrailRenderer>();
    au->init();
    // Set-up takes the trail out of the hero's hierarchy but keeps its world position, so it can
    // be placed on the ground by itself.
    EXPECT_EQ(trail.transform().parent(), nullptr);
    expectNear(trail.transform().position(), {1, 0.2f, 0});

    push({2, 0, 0});
    EXPECT_TRUE(trail.activeSelf());
    // Kept on the ground point under the character, raised by 0.1.
    expectNear(trail.transform().position(), {hero->transform().position().x, 0.1f, 0}, 0.05f);

    // Lifted above the ray's reach: in the air whatever the speed, the trail hidden.
    root().setPosition({0, 3, 0});
    for (Vector3 v : {Vector3{0, 0, 0}, Vector3{3, 0, 0}}) {
        push(v);
        EXPECT_EQ(state(), 7);
        EXPECT_FALSE(trail.activeSelf());
    }
    // A ray of the right length from a raised check point finds the ground again.
    GameObject& foot = make("foot", &hero->transform());
    // With the hero at height 3 the foot is at 0.05, just above the ground.
    foot.transform().setLocalPosition({0, -2.95f, 0});
    au->inAirCheckPoint = &foot.transform();
    push({0, 0, 0});
    EXPECT_EQ(state(), 17);
    EXPECT_TRUE(trail.activeSelf());

    // Ground on a layer the mask leaves out is no ground.
    au->groundLayer = 1u << 3;
    tick();
    EXPECT_EQ(state(), 7);

    // The trail goes with the character.
    destroy(*hero);
    // The detached trail is no longer a child, so destroying the hero does not remove it by
    // itself; the component has to do that.
    tick();
    EXPECT_EQ(scene().find("trail"), nullptr);
}

TEST_F(AnimatorUpdateTest, TrailOnTheCharacterItselfIsNeverHidden) {
    rebuild(false);
    au->_initialized = false;
    // Hiding this trail would deactivate the hero, and with it the component that should show it
    // again.
    au->trailRenderer = &hero->addComponent<TrailRenderer>();
    au->init();
    root().setPosition({0, 3, 0});
    push({0, 0, 0});
    EXPECT_EQ(state(), 7);
    EXPECT_TRUE(hero->activeSelf());
    root().setPosition({0, 0, 0});
    push({0, 0, 0});
    EXPECT_EQ(state(), 17);
}

TEST_F(AnimatorUpdateTest, TimedStatesHoldForOneSecond) {
    struct Case {
        const char* name;
        std::function<void(AnimatorUpdate&)> action;
        int state;
    };
    const Case cases[] = {{"attack", [](AnimatorUpdate& a) { a.attack(); }, 18},
                          {"beAttacked", [](AnimatorUpdate& a) { a.beAttacked(); }, 21},
                          {"jumpAttack", [](AnimatorUpdate& a) { a.jumpAttack(); }, 18}};
    for (const Case& c : cases) {
        rebuild(false);
        c.action(*au);
        // A second of frames: held, no turning, no walking.
        au->runTo({5, 0, 0}, nullptr);
        // 45 steps of 0.02 s are 0.9 s, still inside the hold. The ten that follow bring it to 1.1
        // s, just past the end.
        push({3, 0, 0}, 45);
        EXPECT_EQ(state(), c.state) << c.name;
        expectNear(hero->transform().forward(), {0, 0, 1});
        // Then the walk resumes, and the automatic state with it.
        tick(10);
        EXPECT_EQ(au->waitTime, 0) << c.name;
        // The walk asked for during the hold was kept, and goes on at the default speed of 4.
        EXPECT_NEAR(root().velocity().x, 4, 1e-3f) << c.name;
        EXPECT_EQ(state(), 6) << c.name;
        au->cancelRunTo();
        // Cancelling the walk leaves the velocity as it is, so the hero has to be stopped by hand
        // before it can rest.
        root().setVelocity({0, 0, 0});
        tick(4);
        EXPECT_EQ(state(), 17) << c.name;
    }
    rebuild(false);
    root().setVelocity({1, 2, 0});
    au->triggeAnimation("jumpAttack");
    // The jump adds 10 to the vertical speed, 2 + 10 = 12, and leaves the sideways part alone.
    // State 18 is there without a tick.
    expectNear(root().velocity(), {1, 12, 0});
    EXPECT_EQ(state(), 18);
    rebuild(false);
    // This name starts nothing here, unlike a call of attack(): no wait is set and the idle state
    // stays.
    au->triggeAnimation("attack");
    EXPECT_EQ(au->waitTime, 0);
    EXPECT_EQ(state(), 17);
}

TEST_F(AnimatorUpdateTest, FixedStatesHoldUntilCrouchIdle) {
    struct Case {
        const char* name;
        std::function<void(AnimatorUpdate&)> action;
        int state;
    };
    const Case cases[] = {
        {"tripping", [](AnimatorUpdate& a) { a.tripping(); }, 18},
        {"die", [](AnimatorUpdate& a) { a.die(); }, 13},
        {"defeat", [](AnimatorUpdate& a) { a.defeat(); }, 31},
        {"sad", [](AnimatorUpdate& a) { a.sad(); }, 22},
        {"dance", [](AnimatorUpdate& a) { a.dance(); }, 8},
        {"dance(3)", [](AnimatorUpdate& a) { a.dance(3); }, 3},
        {"setState(40)", [](AnimatorUpdate& a) { a.setState(40); }, 40},
    };
    for (const Case& c : cases) {
        rebuild(false);
        GameObject& target = make("target");
        target.transform().setPosition({-5, 0, 0});
        au->lookAt(&target.transform());
        c.action(*au);
        // 150 steps are three seconds, well past the one-second hold of the timed states. At speed
        // 0.5 the automatic choice would have been 6.
        push({0.5f, 0, 0}, 150);
        EXPECT_EQ(state(), c.state) << c.name;
        // Nor does the character look at its target meanwhile.
        expectNear(hero->transform().forward(), {0, 0, 1});
        // Ends the fixed state and makes 16 the resting number. The look target was kept all
        // along, so the hero now turns to it.
        au->crouchIdle();
        root().setVelocity({0, 0, 0});
        tick(4);
        EXPECT_EQ(state(), 16) << c.name;
        expectNear(flat(hero->transform().forward()).normalized(), {-1, 0, 0});
    }
}

TEST_F(AnimatorUpdateTest, RunToArrivesAndCallsBackOnce) {
    int arrived = 0;
    root().setVelocity({0, 0.7f, 0});
    au->runTo(
        {3, 0, 4}, [&] { ++arrived; }, 2);
    tick();
    // The target is 5 away, so speed 2 splits into 2 * 3 / 5 = 1.2 and 2 * 4 / 5 = 1.6. The
    // vertical 0.7 is not touched by the walk.
    expectNear(root().velocity(), {1.2f, 0.7f, 1.6f});
    for (int i = 0; i < 300 && !arrived; ++i) {
        Vector3 v = root().velocity();
        // The upward speed is taken out here, or the weightless hero would rise off the ground
        // throughout the walk.
        root().setVelocity({v.x, 0, v.z});
        tick();
    }
    ASSERT_EQ(arrived, 1);
    EXPECT_FALSE(au->_runTo);
    expectNear(flat(root().velocity()), {0, 0, 0});
    const Vector3 at = hero->transform().position();
    EXPECT_LT(Vector3::distance(flat(at), {3, 0, 4}), 0.1f);
    tick(20);
    EXPECT_EQ(arrived, 1);
    // The callback is kept, though it will not run again.
    EXPECT_TRUE(au->hasCallback());
}

TEST_F(AnimatorUpdateTest, RunToANearPointArrivesOnTheNextTick) {
    int arrived = 0;
    root().setVelocity({2, -1, 3});
    // Height does not count towards arrival: the point is 7 up but only 0.05 away on the ground,
    // within the 0.1 allowed. Stopping clears x and z and leaves the fall at -1.
    au->runTo({0.05f, 7, 0}, [&] { ++arrived; });
    tick();
    EXPECT_EQ(arrived, 1);
    const Vector3 v = root().velocity();
    EXPECT_NEAR(v.x, 0, 1e-4f);
    EXPECT_NEAR(v.z, 0, 1e-4f);
    EXPECT_NEAR(v.y, -1, 1e-4f);
}

TEST_F(AnimatorUpdateTest, CallbackMayStartTheNextWalk) {
    std::vector<int> legs;
    // The second walk starts from inside the first one's callback. Clearing the finished walk
    // after the callback, not before it, would wipe out the new one.
    au->runTo({0.05f, 0, 0}, [&] {
        legs.push_back(1);
        au->runTo({0, 0, 3}, [&] { legs.push_back(2); });
    });
    tick();
    ASSERT_EQ(legs, std::vector<int>{1});
    EXPECT_TRUE(au->_runTo);
    tick();
    expectNear(flat(root().velocity()), {0, 0, 4});
    for (int i = 0; i < 200 && legs.size() < 2; ++i)
        tick();
    EXPECT_EQ(legs, (std::vector<int>{1, 2}));
}

TEST_F(AnimatorUpdateTest, CancelRunToKeepsTheVelocity) {
    bool arrived = false;
    au->runTo(
        {0, 0, 5}, [&] { arrived = true; }, 3);
    tick(2);
    au->cancelRunTo();
    EXPECT_FALSE(au->hasCallback());
    // Puts the hero right on the old target, where a walk that was still running would arrive and
    // call back.
    root().setPosition({0, 0, 5});
    tick(3);
    EXPECT_FALSE(arrived);
    expectNear(root().velocity(), {0, 0, 3});
}

TEST_F(AnimatorUpdateTest, LookAtFollowsTheTargetUntilCancelledOrGone) {
    GameObject& target = make("target");
    target.transform().setPosition({5, 0, 0});
    au->lookAt(&target.transform());
    tick();
    // One tick is enough to face the target; the turn is not spread over frames.
    expectNear(hero->transform().forward(), {1, 0, 0});
    target.transform().setPosition({0, 0, -5});
    tick();
    expectNear(hero->transform().forward(), {0, 0, -1});
    au->cancelLookAt();
    target.transform().setPosition({5, 0, 0});
    tick();
    expectNear(hero->transform().forward(), {0, 0, -1});

    au->lookAt(&target.transform());
    destroy(target);
    tick(3);
    EXPECT_FALSE(au->_lookAtTarget);
    // The hero still came to face the target before the reference went empty, and it keeps that
    // heading afterwards.
    expectNear(hero->transform().forward(), {1, 0, 0});
}

TEST_F(AnimatorUpdateTest, RagdollAndBackForEitherAnimatorPlace) {
    for (bool onRoot : {false, true}) {
        SCOPED_TRACE(onRoot ? "animator on the root" : "animator on a child");
        rebuild(onRoot);
        anim->play("wave");
        // The switch swaps control: the animator stops and the root turns kinematic, while the
        // bones become dynamic with colliders on. Switching back must restore all of it, the
        // root's collider included.
        au->setEnableRagdoll(true);
        EXPECT_FALSE(anim->enabled());
        EXPECT_TRUE(root().isKinematic());
        for (GameObject* b : bones()) {
            EXPECT_FALSE(body(b).isKinematic()) << b->name();
            EXPECT_TRUE(b->getComponent<SphereCollider>()->enabled()) << b->name();
        }
        // Triggers are left as they are.
        SphereCollider& sensor =
            *scene()
                 .find("hero/" + std::string(onRoot ? "" : "model/") + "hips/sensor")
                 ->getComponent<SphereCollider>();
        EXPECT_TRUE(sensor.enabled());
        // The root's own collider goes off, unless the root is the animator's object.
        EXPECT_EQ(hero->getComponent<SphereCollider>()->enabled(), onRoot);

        // Bones fall, held together by their joints; the root and the animator stand still.
        const Vector3 start = head->transform().position();
        const float time = anim->getCurrentAnimatorStateInfo(0).normalizedTime;
        // Half a second of falling. A free fall would cover about 1.2, so asking for 0.3 leaves
        // room for joints and the floor.
        tick(25);
        EXPECT_LT(head->transform().position().y, start.y - 0.3f);
        EXPECT_NEAR(Vector3::distance(head->transform().position(), spine->transform().position()),
                    0.4f, 0.05f);
        expectNear(hero->transform().position(), {0, 0, 0});
        // Exact equality is meant: a disabled animator does not advance at all, and later goes on
        // from this same point.
        EXPECT_EQ(anim->getCurrentAnimatorStateInfo(0).normalizedTime, time);

        au->setEnableRagdoll(false);
        EXPECT_TRUE(anim->enabled());
        EXPECT_FALSE(root().isKinematic());
        EXPECT_TRUE(hero->getComponent<SphereCollider>()->enabled());
        for (GameObject* b : bones()) {
            EXPECT_TRUE(body(b).isKinematic()) << b->name();
            EXPECT_FALSE(b->getComponent<SphereCollider>()->enabled()) << b->name();
        }
        EXPECT_TRUE(sensor.enabled());
        tick(5);
        EXPECT_GT(anim->getCurrentAnimatorStateInfo(0).normalizedTime, time);
    }
}

TEST_F(AnimatorUpdateTest, BodyAndLegsRagdollKeepsTheUpperBodyKinematic) {
    // Only the part below spine2 goes limp. Spine2 and the head under it stay kinematic, yet the
    // animator is off for the whole body.
    au->setBodyAndLegsRagdoll(true);
    EXPECT_FALSE(body(hips).isKinematic());
    EXPECT_FALSE(body(leg).isKinematic());
    EXPECT_TRUE(body(spine).isKinematic());
    EXPECT_TRUE(body(head).isKinematic());
    EXPECT_FALSE(anim->enabled());
    au->setBodyAndLegsRagdoll(false);
    for (GameObject* b : bones())
        EXPECT_TRUE(body(b).isKinematic()) << b->name();
    EXPECT_TRUE(anim->enabled());
    // Without spine2 it is the whole ragdoll.
    au->spine2 = nullptr;
    au->setBodyAndLegsRagdoll(true);
    for (GameObject* b : bones())
        EXPECT_FALSE(body(b).isKinematic()) << b->name();

    // An inactive bone is no part of the skeleton.
    au->setEnableRagdoll(false);
    // The leg is switched off while kinematic and with its collider disabled, so finding it
    // unchanged shows that the ragdoll passed it over.
    leg->setActive(false);
    au->setEnableRagdoll(true);
    EXPECT_TRUE(body(leg).isKinematic());
    EXPECT_FALSE(leg->getComponent<SphereCollider>()->enabled());
    EXPECT_FALSE(body(hips).isKinematic());
}

TEST_F(AnimatorUpdateTest, ThrowingBones) {
    for (bool onRoot : {false, true}) {
        SCOPED_TRACE(onRoot ? "animator on the root" : "animator on a child");
        rebuild(onRoot);
        au->setEnableRagdoll(true);
        root().setVelocity({0, 0, 0});
        // Gives every bone the same velocity. The ragdoll has to be on first, since the bones are
        // kinematic otherwise.
        au->throwTo({0, 3, 4});
        for (GameObject* b : bones())
            expectNear(body(b).velocity(), {0, 3, 4});
        // The root body, kinematic now, is not thrown.
        expectNear(root().velocity(), {0, 0, 0});
        au->throwHead({5, 0, 0});
        // The throw replaces the head's velocity instead of adding to it: nothing of (0, 3, 4)
        // remains, while the spine keeps its own.
        expectNear(body(head).velocity(), {5, 0, 0});
        expectNear(body(spine).velocity(), {0, 3, 4});
        tick(10);
        // Alone the head would cover 5 * 0.2 = 1 in these ten steps; the joints hold it back,
        // hence the low bound.
        EXPECT_GT(head->transform().position().x, 0.3f);
    }
    // A head without a body, and no head at all, are left alone.
    destroyImmediate(body(head));
    au->throwHead({1, 1, 1});
    au->head = nullptr;
    au->throwHead({1, 1, 1});
}

TEST_F(AnimatorUpdateTest, SetToFrameShowsTheStateAtOnce) {
    // The state and its time can be read back without a tick in between.
    au->setToFrame("wave", 0.25f);
    AnimatorStateInfo info = anim->getCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.name, "wave");
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.25f);
    // An unknown state name leaves the current state playing.
    au->setToFrame("nothing", 0.5f);
    EXPECT_EQ(anim->getCurrentAnimatorStateInfo(0).name, "wave");
    au->setSpeed(2);
    EXPECT_EQ(anim->speed, 2);
    tick();
    // At speed 2 a step of 0.02 s plays 0.04 s of the two-second clip, which is 0.02 of its
    // length.
    EXPECT_NEAR(anim->getCurrentAnimatorStateInfo(0).normalizedTime, 0.25f + 0.02f, 1e-4f);
}

TEST_F(AnimatorUpdateTest, MissingPartsLeaveTheirStepsUndone) {
    engine = std::make_unique<Engine>();
    GameObject& bare = make("bare");
    AnimatorUpdate& a = bare.addComponent<AnimatorUpdate>();
    a.defaultIKWeights.clear();
    tick();
    EXPECT_FALSE(a.animator);
    EXPECT_FALSE(a.rigidbody);
    int arrived = 0;
    // The point is already within arrival distance, so the callback runs even though there is no
    // body to move.
    a.runTo({0.05f, 0, 0}, [&] { ++arrived; });
    tick();
    EXPECT_EQ(arrived, 1);
    a.runTo({5, 0, 0}, nullptr);
    a.jumpAttack();
    a.setToFrame("wave", 0.5f);
    a.setSpeed(2);
    a.setEnableRagdoll(true);
    a.setBodyAndLegsRagdoll(true);
    a.throwTo({1, 0, 0});
    a.throwHead({1, 0, 0});
    a.die();
    a.crouchIdle();
    engine->runSeconds(2);
    // No ground under it: the in-air number, computed even with nothing to write it to.
    EXPECT_EQ(a._lastState, 7);
    // Nothing can move the object towards x 5, so the walk stays pending and does not count as
    // arrived.
    EXPECT_TRUE(a._runTo);

    // An animator whose controller lacks "state" just keeps its parameters.
    rebuild(false);
    // Emptied after rebuild(), because build() declares "state" again.
    controller.parameters.clear();
    au->die();
    tick();
    EXPECT_EQ(anim->getInteger("state"), 0);
}

TEST_F(AnimatorUpdateTest, SceneDataConfiguresTheCharacter) {
    engine = std::make_unique<Engine>();
    // The references are paths from the hero, such as "model/head", whereas the lookups below
    // start at the scene and need "hero/model/head".
    const Json doc = Json::parse(R"({"type": "scene", "name": "s", "objects": [
        {"name": "hero", "components": [
            {"type": "Rigidbody", "useGravity": false},
            {"type": "AnimatorUpdate", "animator": {"ref": "model", "component": "Animator"},
             "inAirCheckLength": 2, "updateForward": false, "groundLayer": 256,
             "_idleAnimateId": 30, "moveAnimateId": 31, "InAirAnimateId": 32,
             "defaultIKWeights": [0.5, 1, 0], "head": {"ref": "model/head"},
             "spine2": {"ref": "model"}}],
         "children": [{"name": "model", "components": [{"type": "Animator"}],
                       "children": [{"name": "head"}]}]}]})");
    SceneReader(*engine, scene()).readScene(doc);
    GameObject* h = scene().find("hero");
    ASSERT_NE(h, nullptr);
    AnimatorUpdate* a = h->getComponent<AnimatorUpdate>();
    ASSERT_NE(a, nullptr);
    Animator* model = scene().find("hero/model")->getComponent<Animator>();
    EXPECT_EQ(a->animator.get(), model);
    EXPECT_EQ(a->head.get(), &scene().find("hero/model/head")->transform());
    EXPECT_EQ(a->spine2.get(), &model->transform());
    EXPECT_EQ(a->groundLayer, 256u);
    EXPECT_EQ(a->defaultIKWeights, (std::vector<float>{0.5f, 1, 0}));
    EXPECT_FALSE(a->updateForward);
    // The controller is not part of the scene data, so it is attached before the first tick writes
    // a state.
    model->runtimeAnimatorController = &controller;
    tick();
    // The scene has no ground, so the in-air number from the data is the one chosen.
    EXPECT_EQ(model->getInteger("state"), 32);
}

} // namespace
