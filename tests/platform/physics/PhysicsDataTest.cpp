/*
 * Loads a small jointed rig from JSON and checks it twice, once as read and once as a copy made by
 * instantiate. Each test first compares component fields with the data, then simulates a second to
 * show that the joint really holds the weight. The copy is also dumped to text, which must name
 * its fields and enum values.
 */
#include "PhysicsFixture.h"

#include "platform/assets/Dump.h"
#include "platform/assets/Instantiate.h"
#include "platform/assets/Json.h"
#include "platform/assets/SceneReader.h"
#include "platform/physics/ConfigurableJoint.h"

using namespace vx;

namespace {

class PhysicsDataTest : public test::PhysicsTest {
protected:
    // A kinematic hook with a weight hanging from it by a locked joint, as scene data.
    GameObject& readRig() {
        // The weight starts 2 below the hook and its anchor is 2 above its own centre, so the
        // anchor falls on the hook's origin, where the connected anchor is too. The joint
        // therefore starts at rest, and the weight should stay at y = -2. Changing the position or
        // the anchor alone would break that.
        const Json doc = Json::parse(R"({
          "name": "rig",
          "children": [
            {"name": "hook", "layer": 8,
             "components": [{"type": "Rigidbody", "isKinematic": true},
                            {"type": "BoxCollider", "size": [0.2, 0.2, 0.2], "isTrigger": true}]},
            {"name": "weight", "transform": {"position": [0, -2, 0]},
             "components": [
               {"type": "Rigidbody", "mass": 3, "drag": 0.5, "constraints": 16},
               {"type": "CapsuleCollider", "radius": 0.25, "height": 1, "direction": 2},
               {"type": "ConfigurableJoint", "connectedBody": {"ref": "hook"},
                "anchor": [0, 2, 0], "autoConfigureConnectedAnchor": false,
                "connectedAnchor": [0, 0, 0],
                "xMotion": "Locked", "yMotion": "Locked", "zMotion": "Limited",
                "linearLimit": 0.5}]}
          ]})");
        return SceneReader(*engine, scene()).readPrefab(doc);
    }
};

TEST_F(PhysicsDataTest, SceneDataSetsTheFieldsAndTheRigWorks) {
    GameObject& rig = readRig();
    ASSERT_NE(rig.transform().find("weight"), nullptr);
    GameObject* weight = &rig.transform().find("weight")->gameObject();
    auto* rb = weight->getComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(rb->mass(), 3);
    EXPECT_FLOAT_EQ(rb->drag(), 0.5f);
    // The number 16 in the data must arrive as this flag.
    EXPECT_EQ(rb->constraints(), uint32_t(FreezeRotationX));
    auto* cap = weight->getComponent<CapsuleCollider>();
    EXPECT_FLOAT_EQ(cap->radius(), 0.25f);
    EXPECT_EQ(cap->direction(), 2);
    auto* j = weight->getComponent<ConfigurableJoint>();
    GameObject& hook = rig.transform().find("hook")->gameObject();
    // The data refers to the object by its name, yet the joint must end up with that object's
    // Rigidbody component.
    EXPECT_EQ(j->connectedBody(), hook.getComponent<Rigidbody>());
    EXPECT_EQ(j->zMotion(), JointMotion::Limited);
    EXPECT_TRUE(hook.getComponent<BoxCollider>()->isTrigger());
    EXPECT_TRUE(hook.getComponent<Rigidbody>()->isKinematic());
    // Field values alone do not prove a working joint. The weight is a dynamic body, so without a
    // connection it would drop away from -2 during this second.
    seconds(1);
    EXPECT_TRUE(j->isConnected());
    EXPECT_NEAR(weight->transform().position().y, -2.0f, 0.02f) << "held by the joint";
}

TEST_F(PhysicsDataTest, CopiesKeepTheirFieldsAndTieToTheirOwnBodies) {
    GameObject& rig = readRig();
    // The source rig stays in the scene with a hook of the same name, so a reference left pointing
    // at the original would show up in the comparison below.
    GameObject* copy = instantiate(rig);
    ASSERT_NE(copy, nullptr);
    // Moving the copy's root before the first tick carries both children along and leaves the
    // joint at rest. Were the weight still tied to the original hook at x = 0, it could not stay
    // near x = 10.
    copy->transform().setPosition({10, 0, 0});
    GameObject& weight = copy->transform().find("weight")->gameObject();
    GameObject& hook = copy->transform().find("hook")->gameObject();
    auto* j = weight.getComponent<ConfigurableJoint>();
    EXPECT_EQ(j->connectedBody(), hook.getComponent<Rigidbody>()) << "follows the copy";
    EXPECT_EQ(j->anchorPoint(), Vector3(0, 2, 0));
    EXPECT_FALSE(j->autoConfigureConnectedAnchor());
    EXPECT_EQ(hook.layer(), 8);
    seconds(1);
    EXPECT_TRUE(j->isConnected());
    EXPECT_NEAR(weight.transform().position().x, 10.0f, 0.02f);
    EXPECT_NEAR(weight.transform().position().y, -2.0f, 0.02f);

    // A dump names the fields, the connected body as a path inside the copy.
    const std::string text = dumpText(dumpObject(*copy));
    // Names are searched with their quotes, so part of a longer name does not match. The velocity
    // does not appear in the rig's data, which shows that the dump also writes fields the data
    // never set.
    for (const char* field : {"\"connectedBody\"", "\"isKinematic\"", "\"isTrigger\"",
                              "\"linearLimit\"", "\"velocity\"", "\"radius\""})
        EXPECT_NE(text.find(field), std::string::npos) << field;
    // Enum values are dumped as the words the reader accepts; in the data, zMotion has this one.
    EXPECT_NE(text.find("\"Limited\""), std::string::npos);
}

} // namespace
