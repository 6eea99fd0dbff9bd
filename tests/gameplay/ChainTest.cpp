#include "EngineFixture.h"

#include "VectorExpect.h"
#include "gameplay/AuthoringCommands.h"
#include "gameplay/ChainJoint.h"
#include "gameplay/ChainMaker.h"
#include "platform/core/GameObject.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

using namespace vx;

namespace {

using test::expectNear;

void expectPinned(const ConfigurableJoint& j, const Rigidbody& to, Vector3 anchor,
                  Vector3 connectedAnchor) {
    EXPECT_EQ(j.connectedBody(), &to);
    EXPECT_FALSE(j.autoConfigureConnectedAnchor());
    expectNear(j.anchorPoint(), anchor);
    expectNear(j.connectedAnchor(), connectedAnchor);
    EXPECT_EQ(j.xMotion(), JointMotion::Locked);
    EXPECT_EQ(j.yMotion(), JointMotion::Locked);
    EXPECT_EQ(j.zMotion(), JointMotion::Locked);
    // Angular motions stay at the joint's defaults.
    EXPECT_EQ(j.angularXMotion(), JointMotion::Free);
}

class ChainTest : public test::EngineTest {
protected:
    // A body with an optional joint point child.
    Rigidbody& body(const char* name, Vector3 at, const char* point = nullptr, Vector3 pointAt = {},
                    Transform* parent = nullptr) {
        GameObject& go = make(name, parent);
        go.transform().setPosition(at);
        if (point) make(point, &go.transform()).transform().setLocalPosition(pointAt);
        go.addComponent<SphereCollider>().setRadius(0.2f);
        return go.addComponent<Rigidbody>();
    }
    // A chain maker at the origin with a link template of length linkLength (points "1" and
    // "2" half a link either side of its centre), start at the origin and end at endAt.
    ChainMaker& rig(Vector3 endAt, float linkLength = 2) {
        GameObject& go = make("chain");
        maker = &go.addComponent<ChainMaker>();
        Rigidbody& link =
            body("template", {0, 0, 0}, "1", {-linkLength / 2, 0, 0}, &go.transform());
        make("2", &link.transform()).transform().setLocalPosition({linkLength / 2, 0, 0});
        start = &body("start", {0, 0, 0}, "2", {0.25f, 0, 0});
        start->setKinematic(true);
        end = &body("end", endAt, "1", {-0.25f, 0, 0});
        maker->start = start;
        maker->end = end;
        return *maker;
    }
    std::vector<GameObject*> links() const {
        std::vector<GameObject*> out;
        for (Transform* t : maker->transform().children())
            if (t->gameObject().name() != "template") out.push_back(&t->gameObject());
        return out;
    }
    int jointCount() const {
        return static_cast<int>(scene().findObjectsOfType<ConfigurableJoint>(true).size());
    }
    Scene& scene() const { return engine->scene(); }

    ChainMaker* maker = nullptr;
    Rigidbody* start = nullptr;
    Rigidbody* end = nullptr;
};

TEST_F(ChainTest, FiveLinksOverTenUnitsEachPinnedToTheOneBeforeAndTheEndToTheLast) {
    rig({10, 0, 0}).onCreateJoins();
    EXPECT_FALSE(maker->transform().find("template")->gameObject().activeSelf());

    const std::vector<GameObject*> made = links();
    ASSERT_EQ(made.size(), 5u);
    const Rigidbody* previous = start;
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        GameObject& link = *made[i];
        EXPECT_EQ(link.name(), "item_" + std::to_string(i));
        EXPECT_TRUE(link.activeInHierarchy());
        expectNear(link.transform().position(), {2.0f * i, 0, 0});
        const auto joints = link.getComponents<ConfigurableJoint>();
        ASSERT_EQ(joints.size(), 1u);
        // Its point "1" to the previous body's point "2" (start's own "2" for the first).
        const Vector3 connected = i == 0 ? Vector3{0.25f, 0, 0} : Vector3{1, 0, 0};
        expectPinned(*joints[0], *previous, {-1, 0, 0}, connected);
        previous = link.getComponent<Rigidbody>();
    }
    const auto endJoints = end->gameObject().getComponents<ConfigurableJoint>();
    ASSERT_EQ(endJoints.size(), 1u);
    expectPinned(*endJoints[0], *made[4]->getComponent<Rigidbody>(), {-0.25f, 0, 0}, {1, 0, 0});
    EXPECT_EQ(jointCount(), 6);
    EXPECT_TRUE(start->gameObject().getComponents<ConfigurableJoint>().empty());
}

TEST_F(ChainTest, LinkCountIsTheWholeLinksThatFitAlongTheLine) {
    struct Case {
        const char* what;
        Vector3 endAt;
        float linkLength;
        int links;
    } cases[] = {
        {"shorter than one link", {1.9f, 0, 0}, 2, 0},
        {"start and end together", {0, 0, 0}, 2, 0},
        {"a link of no length", {10, 0, 0}, 0, 0},
        {"part of a link left over", {0, 7.9f, 0}, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine = std::make_unique<Engine>();
        rig(c.endAt, c.linkLength).onCreateJoins();
        EXPECT_EQ(static_cast<int>(links().size()), c.links);
        // No links, no joints: the end body is not tied to the start.
        EXPECT_EQ(jointCount(), c.links == 0 ? 0 : c.links + 1);
    }
}

TEST_F(ChainTest, LinksGoAlongTheLineInAnyDirectionKeepingTheTemplateRotation) {
    // Half a link to spare: the turned template's length is 2 only to rounding.
    rig({0, -7, 0});
    maker->transform().find("template")->setEulerAngles({0, 0, 90});
    maker->onCreateJoins();
    const auto made = links();
    ASSERT_EQ(made.size(), 3u);
    expectNear(made[2]->transform().position(), {0, -4, 0});
    expectNear(made[2]->transform().eulerAngles(), {0, 0, 90});
}

TEST_F(ChainTest, MissingPartsBuildNothing) {
    rig({10, 0, 0});
    maker->end = nullptr;
    maker->onCreateJoins();
    EXPECT_TRUE(links().empty());
    EXPECT_EQ(jointCount(), 0);

    maker->end = end;
    destroyImmediate(maker->transform().find("template")->find("2")->gameObject());
    maker->onCreateJoins();
    EXPECT_TRUE(links().empty());
}

TEST_F(ChainTest, ASecondRunAddsAChainWithNewNamesAndLeavesTheFirstOneJoined) {
    rig({4, 0, 0}).onCreateJoins();
    maker->onCreateJoins();
    const auto made = links();
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[2]->name(), "item_2");
    EXPECT_EQ(made[3]->name(), "item_3");
    EXPECT_EQ(made[1]->getComponent<ConfigurableJoint>()->connectedBody(),
              made[0]->getComponent<Rigidbody>());
    // The end hangs on the last link of each chain.
    EXPECT_EQ(end->gameObject().getComponents<ConfigurableJoint>().size(), 2u);
}

TEST_F(ChainTest, TheBuiltChainHoldsUnderGravity) {
    // Hanging down from a fixed start: 4 links over 8 units, the end a free weight.
    rig({0, -8, 0});
    maker->onCreateJoins();
    ASSERT_EQ(links().size(), 4u);
    for (int i = 0; i < 100; ++i)
        engine->frame(engine->time().fixedDeltaTime());
    const auto made = links();
    // Each link's point "1" stays on the previous body's point "2" (within the little the
    // solver lets a chain stretch; loose links would have fallen metres).
    auto point = [](GameObject& go, const char* name) {
        return go.transform().find(name)->position();
    };
    EXPECT_NEAR(Vector3::distance(point(*made[0], "1"), point(start->gameObject(), "2")), 0, 0.2f);
    for (size_t i = 1; i < made.size(); ++i)
        EXPECT_NEAR(Vector3::distance(point(*made[i], "1"), point(*made[i - 1], "2")), 0, 0.2f);
    EXPECT_NEAR(Vector3::distance(point(end->gameObject(), "1"), point(*made[3], "2")), 0, 0.2f);
}

class ChainJointTest : public ChainTest {
protected:
    // r1 at the origin, r2 at (4, 0, 0) turned 90 degrees about y, the joint object at (2, 1, 0).
    ChainJoint& tie() {
        r1 = &body("r1", {0, 0, 0});
        r2 = &body("r2", {4, 0, 0});
        r2->transform().setEulerAngles({0, 90, 0});
        GameObject& go = make("joint");
        go.transform().setPosition({2, 1, 0});
        cj = &go.addComponent<ChainJoint>();
        cj->r1 = r1;
        cj->r2 = r2;
        return *cj;
    }
    Rigidbody* r1 = nullptr;
    Rigidbody* r2 = nullptr;
    ChainJoint* cj = nullptr;
};

TEST_F(ChainJointTest, OneJointAtItsPositionReplacedNotDoubledByASecondRun) {
    tie();
    // A joint of r1 to some other body is not the one the command replaces.
    Rigidbody& other = body("other", {0, 5, 0});
    ConfigurableJoint& unrelated = r1->gameObject().addComponent<ConfigurableJoint>();
    unrelated.setConnectedBody(&other);

    cj->onCreateJoins();
    cj->onCreateJoins();
    const auto joints = r1->gameObject().getComponents<ConfigurableJoint>();
    ASSERT_EQ(joints.size(), 2u);
    EXPECT_EQ(joints[0], &unrelated);
    // (2, 1, 0) is (2, 1, 0) from r1 and, from r2 turned about y, 2 back along its z and 1 up.
    expectPinned(*joints[1], *r2, {2, 1, 0}, {0, 1, -2});
    EXPECT_TRUE(r2->gameObject().getComponents<ConfigurableJoint>().empty());
}

TEST_F(ChainJointTest, AMissingBodyMakesNoJoint) {
    tie().r2 = nullptr;
    cj->onCreateJoins();
    EXPECT_EQ(jointCount(), 0);
    cj->r2 = r2;
    destroyImmediate(r1->gameObject());
    cj->onCreateJoins();
    EXPECT_EQ(jointCount(), 0);
}

TEST_F(ChainJointTest, AuthoringCommandsRunByName) {
    tie();
    EXPECT_EQ(AuthoringCommands::run(cj->gameObject(), "Create Chain"), 0);
    EXPECT_EQ(AuthoringCommands::run(cj->gameObject(), "create joints"), 0);
    EXPECT_EQ(jointCount(), 0);
    EXPECT_EQ(AuthoringCommands::run(cj->gameObject(), "Create Joints"), 1);
    EXPECT_EQ(jointCount(), 1);

    rig({4, 0, 0});
    EXPECT_EQ(AuthoringCommands::run(maker->gameObject(), "Create Chain"), 1);
    EXPECT_EQ(links().size(), 2u);
}

} // namespace
