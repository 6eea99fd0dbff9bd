/*
 * Ties bodies together with joints and checks both the motion they allow and how long they last.
 * Most tests hang a weight from a kinematic hook, step the world and measure the distance or
 * height that results; the lifetime tests instead watch whether the joint is connected as bodies
 * are destroyed, disabled or switched to kinematic. Anchors are given in the local space of their
 * own body, and without a connected body the second anchor is a world position.
 */
#include "PhysicsFixture.h"

#include "platform/physics/ConfigurableJoint.h"

using namespace vx;

namespace {

class JointsTest : public test::PhysicsTest {
protected:
    // A kinematic hook at the origin and a ball hanging 2 below it, tied at the hook.
    void hang() {
        hook = &box("hook", {0, 0, 0}, {0.2f, 0.2f, 0.2f}, true);
        hook->getComponent<Rigidbody>()->setKinematic(true);
        weight = &ball("weight", {0, -2, 0}, 0.25f);
        joint = &weight->addComponent<ConfigurableJoint>();
        joint->setConnectedBody(hook->getComponent<Rigidbody>());
        // In the weight's local space, 2 above its centre at y = -2, which is the hook's position
        // at the origin.
        joint->setAnchorPoint({0, 2, 0});
        joint->setXMotion(JointMotion::Locked);
        joint->setYMotion(JointMotion::Locked);
        joint->setZMotion(JointMotion::Locked);
    }
    // Filled by hang() and overwritten by its next call; they do not follow the objects' lifetime,
    // so they must not be used once their object is destroyed.
    GameObject* hook = nullptr;
    GameObject* weight = nullptr;
    ConfigurableJoint* joint = nullptr;
};

TEST_F(JointsTest, LockedJointHoldsTwoBodiesTogether) {
    hang();
    EXPECT_TRUE(joint->isConnected());
    // Automatic configuration puts the connected anchor where the anchor is now.
    EXPECT_EQ(joint->connectedAnchor(), Vector3::zero());
    // A sideways push makes the joint work against a swing as well as the plain pull of gravity.
    weight->getComponent<Rigidbody>()->setVelocity({3, 0, 0});
    seconds(3);
    // It swings about the hook but stays 2 away from it.
    EXPECT_NEAR(Vector3::distance(weight->transform().position(), hook->transform().position()),
                2.0f, 0.02f);

    // The hook carries it along.
    for (int i = 0; i < 50; ++i) {
        hook->getComponent<Rigidbody>()->movePosition(hook->transform().position() +
                                                      Vector3(0.02f, 0, 0));
        ticks(1);
    }
    seconds(1);
    EXPECT_NEAR(Vector3::distance(weight->transform().position(), hook->transform().position()),
                2.0f, 0.02f);
}

TEST_F(JointsTest, FreeAndLimitedAxes) {
    struct Case {
        const char* what;
        JointMotion y;
        float limit;
        float expectedY;
    } cases[] = {
        {"free falls away", JointMotion::Free, 0, -7.0f},
        {"limited stops at the limit", JointMotion::Limited, 0.5f, -2.5f},
        {"locked stays", JointMotion::Locked, 0, -2},
    };
    for (const Case& c : cases) {
        Engine e;
        GameObject& h = e.scene().createObject("hook");
        h.addComponent<Rigidbody>().setKinematic(true);
        GameObject& w = e.scene().createObject("weight");
        w.transform().setPosition({0, -2, 0});
        w.addComponent<SphereCollider>().setRadius(0.25f);
        w.addComponent<Rigidbody>();
        auto& j = w.addComponent<ConfigurableJoint>();
        j.setConnectedBody(h.getComponent<Rigidbody>());
        j.setXMotion(JointMotion::Locked);
        j.setZMotion(JointMotion::Locked);
        j.setYMotion(c.y);
        j.setLinearLimit(c.limit);
        // 50 frames of one step each make the second that the expected heights assume.
        for (int i = 0; i < 50; ++i)
            e.frame(e.time().fixedDeltaTime());
        EXPECT_NEAR(w.transform().position().y, c.expectedY, 0.1f) << c.what;
        EXPECT_NEAR(w.transform().position().x, 0.0f, 1e-3f) << c.what;
    }
}

TEST_F(JointsTest, ExplicitAnchorsPullTheBodiesTogether) {
    GameObject& a = box("a", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
    a.getComponent<Rigidbody>()->setKinematic(true);
    GameObject& b = box("b", {3, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
    b.getComponent<Rigidbody>()->setUseGravity(false);
    auto& j = b.addComponent<ConfigurableJoint>();
    j.setConnectedBody(a.getComponent<Rigidbody>());
    // Automatic configuration would place the connected anchor where the bodies already are and
    // leave nothing to pull; turned off, the anchors start 2 apart.
    j.setAutoConfigureConnectedAnchor(false);
    j.setAnchorPoint({-0.5f, 0, 0});
    j.setConnectedAnchor({0.5f, 0, 0});
    j.setXMotion(JointMotion::Locked);
    j.setYMotion(JointMotion::Locked);
    j.setZMotion(JointMotion::Locked);
    seconds(2);
    EXPECT_EQ(j.connectedAnchor(), Vector3(0.5f, 0, 0)) << "kept as set";
    // The anchors meet at x = 0.5, and b's centre is another 0.5 beyond, so it moves from 3 to 1.
    // The boxes are 0.5 wide and do not touch there, so it is the joint that holds them apart.
    EXPECT_NEAR(b.transform().position().x, 1.0f, 0.02f);
}

TEST_F(JointsTest, NoConnectedBodyPinsToTheWorld) {
    GameObject& w = ball("w", {0, 5, 0}, 0.25f);
    auto& j = w.addComponent<ConfigurableJoint>();
    // The anchor is 1 above the ball's centre at 5, so the ball hangs from the world point y = 6
    // without having to move first.
    j.setAnchorPoint({0, 1, 0});
    j.setXMotion(JointMotion::Locked);
    j.setYMotion(JointMotion::Locked);
    j.setZMotion(JointMotion::Locked);
    seconds(2);
    EXPECT_EQ(j.connectedAnchor(), Vector3(0, 6, 0)) << "the anchor's world position";
    EXPECT_NEAR(Vector3::distance(w.transform().position(), {0, 6, 0}), 1.0f, 0.02f);
}

TEST_F(JointsTest, DestroyingEitherBodyRemovesTheJoint) {
    for (bool destroyHook : {true, false}) {
        SCOPED_TRACE(destroyHook ? "connected body destroyed" : "own body destroyed");
        hang();
        ticks(2);
        ASSERT_TRUE(joint->isConnected());
        // The joint component outlives the destruction of either body, and this Ref proves it
        // before the joint is asked for its state.
        Ref<ConfigurableJoint> j(joint);
        if (destroyHook)
            destroyImmediate(*hook);
        else
            destroyImmediate(*weight->getComponent<Rigidbody>());
        ASSERT_TRUE(j);
        EXPECT_FALSE(j->isConnected());
        const float y = weight->transform().position().y;
        // Half a second of free fall covers about 1.3, well over the 0.5 asked for. The height is
        // checked only when the hook was destroyed, since otherwise the weight has no body left to
        // fall.
        ticks(25);
        if (destroyHook) {
            // Its body gone, the joint stays down rather than pinning the weight in space.
            EXPECT_LT(weight->transform().position().y, y - 0.5f);
            EXPECT_EQ(j->connectedBody(), nullptr);
        }
        EXPECT_FALSE(j->isConnected());
        // Clears what this pass built, as the next one calls hang() in the same world. The hook is
        // destroyed only if the pass has not already done so.
        destroyImmediate(*weight);
        if (!destroyHook) destroyImmediate(*hook);
        ticks(1);
    }
}

TEST_F(JointsTest, JointFollowsItsBodiesInAndOutOfTheWorld) {
    hang();
    ticks(1);
    ASSERT_TRUE(joint->isConnected());
    // No step runs between these toggles and their checks, so the joint must disconnect and
    // reconnect at once, whether the change comes from the hook or from the joint itself.
    hook->setActive(false);
    EXPECT_FALSE(joint->isConnected());
    hook->setActive(true);
    EXPECT_TRUE(joint->isConnected());
    joint->setEnabled(false);
    EXPECT_FALSE(joint->isConnected());
    joint->setEnabled(true);
    // With this, both bodies are kinematic and the joint has nothing it can move, but it still
    // counts as connected.
    weight->getComponent<Rigidbody>()->setKinematic(true);
    EXPECT_TRUE(joint->isConnected());
    // A second joint to the same body is a second constraint, and going away leaves the first.
    auto& second = weight->addComponent<ConfigurableJoint>();
    second.setConnectedBody(hook->getComponent<Rigidbody>());
    EXPECT_TRUE(second.isConnected());
    destroyImmediate(second);
    EXPECT_TRUE(joint->isConnected());
    // Steps the world once more to show that the remaining joint still works after the second was
    // removed.
    ticks(2);
}

} // namespace
