/*
 * Moves a ball through or onto a box that carries a TriggerCallback and compares everything heard
 * with an expected list. The callback lambdas and the Visitor's message handlers append to the
 * same global list, g_heard, so one comparison checks both the content and the order of the
 * reports. SetUp empties the list before a test, and a test with more than one pass clears it
 * between them. Contacts come about only while engine frames run, which is why the tests move
 * objects frame by frame. The last test needs no scene and only reads the registered fields.
 */
#include "EngineFixture.h"

#include "gameplay/TriggerCallback.h"
#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

#include <string>
#include <vector>

using namespace vx;

namespace {

// What the callback and the messages saw, in order.
std::vector<std::string> g_heard;

// A receiver of the messages a TriggerCallback sends by name.
class Visitor final : public Component {
public:
    const char* typeName() const override { return "TriggerCallbackTestVisitor"; }
    void onZoneEnter(TriggerCallback* zone) {
        // The tag goes into the record to show that the message carries the very zone that was
        // entered, fields included.
        g_heard.push_back("message enter from " + zone->gameObject().name() + " tag " +
                          std::to_string(zone->user_tag));
    }
    void onZoneExit(TriggerCallback* zone) {
        g_heard.push_back("message exit from " + zone->gameObject().name());
    }
};

// These names must equal the strings zone() puts into MessageMethodEnter and MessageMethodExit.
// Delivery goes by name, so a mismatch would lose the message entries.
VX_COMPONENT_NAMED(Visitor, "TriggerCallbackTestVisitor") {
    t.message("onZoneEnter", &Visitor::onZoneEnter);
    t.message("onZoneExit", &Visitor::onZoneExit);
}

class TriggerCallbackTest : public test::EngineTest {
protected:
    void SetUp() override { g_heard.clear(); }

    // A 2 x 2 x 2 box at the origin, a trigger unless solid, reporting through a callback.
    TriggerCallback& zone(bool trigger = true) {
        GameObject& go = make("zone");
        go.addComponent<BoxCollider>().setSize({2, 2, 2});
        go.getComponent<BoxCollider>()->setTrigger(trigger);
        TriggerCallback& tc = go.addComponent<TriggerCallback>();
        tc.user_tag = 7;
        tc.MessageMethodEnter = "onZoneEnter";
        tc.MessageMethodExit = "onZoneExit";
        // Records the word, then the other object, then the zone: a ball coming in gives "callback
        // enter ball on zone".
        tc.setCallback([](TriggerCallback& self, Collider& other, const std::string& word) {
            g_heard.push_back("callback " + word + " " + other.gameObject().name() + " on " +
                              self.gameObject().name());
        });
        return tc;
    }
    // A kinematic ball that glides through the zone along x.
    GameObject& ball(const char* name, Vector3 at) {
        // With a radius of 0.5 against the box's half side of 1, a ball on the x axis touches the
        // zone from about x = -1.5 to x = 1.5.
        GameObject& go = make(name);
        go.transform().setPosition(at);
        go.addComponent<SphereCollider>().setRadius(0.5f);
        go.addComponent<Rigidbody>().setKinematic(true);
        return go;
    }
    // Runs one engine frame of the fixed length per step and adds each step to the position
    // reached so far. The object must stay alive and keep its Rigidbody for all n steps.
    void glide(GameObject& go, Vector3 step, int n) {
        for (int i = 0; i < n; ++i) {
            go.getComponent<Rigidbody>()->movePosition(go.transform().position() + step);
            engine->frame(engine->time().fixedDeltaTime());
        }
    }
};

TEST_F(TriggerCallbackTest, EnterAndExitGoToTheCallbackFirstThenByNameToTheOtherObject) {
    zone();
    GameObject& b = ball("ball", {-4, 0, 0});
    b.addComponent<Visitor>();
    // 80 steps of 0.1 carry the ball from x = -4 to x = 4, clear of the box on both sides, so one
    // enter and one exit are due.
    glide(b, {0.1f, 0, 0}, 80);
    EXPECT_EQ(g_heard, (std::vector<std::string>{
                           "callback enter ball on zone", "message enter from zone tag 7",
                           "callback exit ball on zone", "message exit from zone"}));
}

TEST_F(TriggerCallbackTest, CollisionsReportTheOtherColliderToo) {
    zone(false);
    // A ball dropped on the box, then thrown up off it.
    GameObject& b = ball("ball", {0, 2, 0});
    // ball() makes the body kinematic, and gravity does not move such a body. With that off it
    // falls the 0.5 between its underside at y = 1.5 and the box's top at y = 1.
    b.getComponent<Rigidbody>()->setKinematic(false);
    b.addComponent<Visitor>();
    for (int i = 0; i < 40; ++i)
        engine->frame(engine->time().fixedDeltaTime());
    // Contact that lasts over many frames still counts as one enter, and no exit may come while
    // the ball lies on the box.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"callback enter ball on zone",
                                                 "message enter from zone tag 7"}));
    b.getComponent<Rigidbody>()->setVelocity({0, 10, 0});
    for (int i = 0; i < 10; ++i)
        engine->frame(engine->time().fixedDeltaTime());
    EXPECT_EQ(g_heard, (std::vector<std::string>{
                           "callback enter ball on zone", "message enter from zone tag 7",
                           "callback exit ball on zone", "message exit from zone"}));
}

TEST_F(TriggerCallbackTest, NoReceiverNoNameOrNoCallbackIsQuietlyFine) {
    TriggerCallback& tc = zone();
    LogCapture log;
    GameObject& plain = ball("plain", {-4, 0, 0});
    // This ball has no Visitor, so the messages find no receiver; the callback entries must come
    // all the same.
    glide(plain, {0.1f, 0, 0}, 80);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"callback enter plain on zone",
                                                 "callback exit plain on zone"}));

    g_heard.clear();
    // The callback and the enter name are emptied but the exit name stays, so the exit message is
    // the one thing left to hear.
    tc.setCallback({});
    tc.MessageMethodEnter.clear();
    GameObject& visitor = ball("visitor", {-4, 3, 0});
    visitor.addComponent<Visitor>();
    // The path slants from y = 3 down to 3 - 80 * 0.0375 = 0. The ball meets the box's top near x
    // = 0, where y is 1.5, and leaves past the right face.
    glide(visitor, {0.1f, -0.0375f, 0}, 80);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"message exit from zone"}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TriggerCallbackTest, SetCallbackReplacesTheEarlierOne) {
    TriggerCallback& tc = zone();
    // Were the two callbacks chained, the entries of the one set in zone() would appear here too.
    tc.setCallback([](TriggerCallback&, Collider&, const std::string& word) {
        g_heard.push_back("second " + word);
    });
    glide(ball("ball", {-4, 0, 0}), {0.1f, 0, 0}, 80);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"second enter", "second exit"}));
}

TEST_F(TriggerCallbackTest, ACallbackThatDestroysEitherSideStopsTheMessage) {
    struct Case {
        const char* what;
        bool destroyZone;
    } cases[] = {{"the visitor", false}, {"the zone itself", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine per case keeps the objects of the case before out of this one. g_heard is
        // global and does not go with the engine, so it is cleared separately.
        engine = std::make_unique<Engine>();
        g_heard.clear();
        TriggerCallback& tc = zone();
        const bool destroyZone = c.destroyZone;
        // The word is ignored, so when the visitor's exit arrives the callback asks once more for
        // the destruction of an object already on its way out.
        tc.setCallback([destroyZone](TriggerCallback& self, Collider& other, const std::string&) {
            g_heard.push_back("callback");
            destroyImmediate(destroyZone ? self.gameObject() : other.gameObject());
        });
        GameObject& b = ball("ball", {-4, 0, 0});
        b.addComponent<Visitor>();
        // The Ref turns false once the ball is destroyed, while b would dangle. Gliding one step
        // at a time lets the loop test it between frames.
        Ref<GameObject> moving(b);
        for (int i = 0; i < 80 && moving; ++i)
            glide(*moving, {0.1f, 0, 0}, 1);
        // The visitor's destruction ends the contact: its exit reaches the callback (a
        // destroyed zone hears nothing more), and no message goes to the dying visitor.
        const std::vector<std::string> expected =
            destroyZone ? std::vector<std::string>{"callback"}
                        : std::vector<std::string>{"callback", "callback"};
        EXPECT_EQ(g_heard, expected);
    }
}

TEST(TriggerCallbackData, FieldsAreRegisteredInOrder) {
    const TypeInfo* info = Registry::find("TriggerCallback");
    // Ends the test here when the type is not registered, before info is dereferenced.
    ASSERT_NE(info, nullptr);
    std::vector<std::string> names;
    for (const FieldInfo* f : info->fields())
        names.push_back(f->name());
    EXPECT_EQ(names, (std::vector<std::string>{"user_type", "user_tag", "MessageMethodEnter",
                                               "MessageMethodExit"}));
}

} // namespace
