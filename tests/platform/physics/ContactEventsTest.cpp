/*
 * Checks which objects hear contact events, in what order and how often, including when callbacks
 * destroy or disable things. Recorders turn each event into a line of text in one shared log, so a
 * test can compare the whole sequence or count a single line. Events come out of the engine's
 * steps, but destroying one side also delivers the survivor's exit straight away. Table tests that
 * build their own engine still write to the fixture's log, so they clear it for each row. The rule
 * running through the cases is that an enter heard by a surviving listener is matched by one exit,
 * except when the scene changes.
 */
#include "PhysicsFixture.h"

#include "platform/physics/Collision.h"

#include <functional>
#include <string>
#include <vector>

using namespace vx;

namespace {

// Writes every contact event its object hears to a shared log, and can run a reaction.
struct Recorder : Component {
    std::vector<std::string>* log = nullptr;
    // Optional; it gets the recorder, the other side's collider and the same event word that goes
    // into the log.
    std::function<void(Recorder&, Collider&, const char*)> react;
    // Holds just the most recent enter. It is stored before the event is noted, so a reaction can
    // already read it.
    Collision lastEnter;

    void note(const char* what, Collider& other) {
        // A line reads as listener, event, other side, for example "ball enter ground". It is
        // logged before the reaction runs, so an event whose reaction destroys its own object is
        // still on record.
        if (log) log->push_back(gameObject().name() + " " + what + " " + other.gameObject().name());
        if (react) react(*this, other, what);
    }
    void onTriggerEnter(Collider& c) override { note("trigger-enter", c); }
    void onTriggerExit(Collider& c) override { note("trigger-exit", c); }
    void onCollisionEnter(const Collision& c) override {
        lastEnter = c;
        note("enter", *c.collider);
    }
    void onCollisionExit(const Collision& c) override { note("exit", *c.collider); }
};

class ContactEventsTest : public test::PhysicsTest {
protected:
    // Each call adds another recorder, so calling it twice for one object would log its events
    // twice.
    Recorder& listen(GameObject& go) {
        auto& r = go.addComponent<Recorder>();
        r.log = &log;
        return r;
    }
    // A kinematic sphere that movePosition carries along x, one step per tick.
    GameObject& mover(const char* name, Vector3 at) {
        GameObject& m = ball(name, at);
        m.getComponent<Rigidbody>()->setKinematic(true);
        return m;
    }
    void glide(GameObject& m, Vector3 step, int n) {
        for (int i = 0; i < n; ++i) {
            // The target starts from the current position, and the move happens only in the step,
            // so a tick has to follow each call for n moves to add up to n * step.
            m.getComponent<Rigidbody>()->movePosition(m.transform().position() + step);
            ticks(1);
        }
    }
    int count(const std::string& line) const {
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }
    std::vector<std::string> log;
};

TEST_F(ContactEventsTest, TriggerEnteredAndLeftReportsEnterThenExitOnceEach) {
    GameObject& zone = box("zone", {0, 0, 0}, {2, 2, 2});
    zone.getComponent<BoxCollider>()->setTrigger(true);
    listen(zone);
    GameObject& m = mover("m", {-4, 0, 0});
    listen(m);
    // The sphere, radius 0.5, travels from x = -4 to 4 and overlaps the zone between about -1.5
    // and 1.5. That is some 30 steps of contact, yet each side may hear only one enter and one
    // exit. The zone was made first and is heard first.
    glide(m, {0.1f, 0, 0}, 80);
    EXPECT_EQ(log, (std::vector<std::string>{"zone trigger-enter m", "m trigger-enter zone",
                                             "zone trigger-exit m", "m trigger-exit zone"}));
    // Pairs must be dropped once they end, not just fall silent.
    EXPECT_EQ(world().contactPairCount(), 0);
}

TEST_F(ContactEventsTest, TriggersAndCollisionsNeedABodyOnOneSide) {
    // Two static colliders overlapping, one a trigger: nothing moves, nothing is reported.
    GameObject& a = box("a", {0, 0, 0});
    a.getComponent<BoxCollider>()->setTrigger(true);
    listen(a);
    listen(box("b", {0.5f, 0, 0}));
    // A kinematic body resting inside a static solid: no collision between them either.
    GameObject& k = box("k", {0, 5, 0}, {1, 1, 1}, true);
    k.getComponent<Rigidbody>()->setKinematic(true);
    listen(k);
    listen(box("floor", {0, 5.2f, 0}));
    ticks(5);
    // The message after the check is evaluated only on failure, so front() is read only when the
    // log has an entry.
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(ContactEventsTest, CollisionReportsContactsNormalsAndRelativeVelocity) {
    GameObject& ground = box("ground", {0, -0.5f, 0}, {10, 1, 10});
    auto& g = listen(ground);
    GameObject& b = ball("ball", {0, 2, 0});
    auto& r = listen(b);
    // The fall takes about 0.55 s; the remaining second shows that a resting ball does not enter
    // again or leave.
    seconds(1.5f);
    EXPECT_EQ(count("ball enter ground"), 1);
    EXPECT_EQ(count("ground enter ball"), 1);
    EXPECT_EQ(count("ball exit ground"), 0);

    // Seen from the ball, the normal points out of the ground; from the ground, out of the ball.
    ASSERT_FALSE(r.lastEnter.contacts.empty());
    EXPECT_EQ(r.lastEnter.contacts[0].normal, Vector3::up());
    EXPECT_NEAR(r.lastEnter.contacts[0].point.y, 0.0f, 0.02f);
    ASSERT_FALSE(g.lastEnter.contacts.empty());
    EXPECT_EQ(g.lastEnter.contacts[0].normal, Vector3::down());
    // Fallen 1.5 units: about sqrt(2 g h) = 5.4 fast at impact.
    EXPECT_NEAR(r.lastEnter.relativeVelocity.y, 5.4f, 0.3f);
    // The relative velocity is the other side's minus the listener's own: 0 - (-5.4) for the ball,
    // -5.4 - 0 for the ground.
    EXPECT_NEAR(g.lastEnter.relativeVelocity.y, -5.4f, 0.3f);
    EXPECT_EQ(r.lastEnter.thisCollider, b.getComponent<SphereCollider>());
    EXPECT_EQ(r.lastEnter.collider, ground.getComponent<BoxCollider>());
    // Apart from thisCollider, the event describes the other side: the ground has no body, so the
    // ball's event has none, while the ground's event names the ball's body and object.
    EXPECT_TRUE(r.lastEnter.rigidbody.empty());
    EXPECT_EQ(g.lastEnter.rigidbody, b.getComponent<Rigidbody>());
    EXPECT_EQ(g.lastEnter.gameObject(), &b);
    // The impulse the ball receives points up, against its fall.
    EXPECT_GT(r.lastEnter.impulse.y, 0.0f);

    // Resting, then asleep, the contact stays on: no exit, no second enter.
    seconds(4);
    EXPECT_TRUE(b.getComponent<Rigidbody>()->isSleeping());
    EXPECT_EQ(count("ball enter ground"), 1);
    EXPECT_EQ(count("ball exit ground"), 0);

    // Setting a velocity has to wake the sleeping ball. At 8 upwards it is nearly 2 units off the
    // ground after 0.3 s and still rising, so the exit is not followed by a new landing.
    b.getComponent<Rigidbody>()->setVelocity({0, 8, 0});
    seconds(0.3f);
    EXPECT_EQ(count("ball exit ground"), 1);
    EXPECT_EQ(count("ground exit ball"), 1);
}

TEST_F(ContactEventsTest, ColliderOnAChildReportsToItsBodysObjectToo) {
    box("ground", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& root = make("root");
    root.transform().setPosition({0, 1, 0});
    // The root has a body but no collider. The contact belongs to the child's collider, and both
    // the child and the object with the body hear it, once each.
    root.addComponent<Rigidbody>();
    listen(root);
    GameObject& foot = make("foot", &root.transform());
    foot.addComponent<SphereCollider>().setRadius(0.25f);
    listen(foot);
    seconds(1);
    EXPECT_EQ(count("root enter ground"), 1);
    EXPECT_EQ(count("foot enter ground"), 1);
}

TEST_F(ContactEventsTest, DisabledColliderStopsReportingAndGetsItsExit) {
    struct Case {
        const char* what;
        std::function<void(GameObject&)> off;
        std::function<void(GameObject&)> on;
    } cases[] = {
        {"collider disabled",
         [](GameObject& z) { z.getComponent<BoxCollider>()->setEnabled(false); },
         [](GameObject& z) { z.getComponent<BoxCollider>()->setEnabled(true); }},
        {"object deactivated", [](GameObject& z) { z.setActive(false); },
         [](GameObject& z) { z.setActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both rows write to the same log, so lines from the row before would upset the sizes
        // checked below.
        log.clear();
        Engine e;
        GameObject& zone = e.scene().createObject("zone");
        // The zone reaches 2 units to each side of the origin, where m also sits, so they overlap
        // from the first step and stay so without any movement.
        zone.addComponent<BoxCollider>().setSize({4, 4, 4});
        zone.getComponent<BoxCollider>()->setTrigger(true);
        zone.addComponent<Recorder>().log = &log;
        GameObject& m = e.scene().createObject("m");
        m.addComponent<SphereCollider>();
        m.addComponent<Rigidbody>().setKinematic(true);
        m.addComponent<Recorder>().log = &log;
        auto tick = [&](int n) {
            for (int i = 0; i < n; ++i)
                e.frame(e.time().fixedDeltaTime());
        };
        tick(2);
        // Two steps but only one enter on each side: the second step must not repeat it.
        ASSERT_EQ(log.size(), 2u);
        c.off(zone);
        tick(1);
        // Both sides still hear their exit, even the zone whose own collider or whole object has
        // just been switched off.
        EXPECT_EQ(log, (std::vector<std::string>{"zone trigger-enter m", "m trigger-enter zone",
                                                 "zone trigger-exit m", "m trigger-exit zone"}));
        tick(10);
        EXPECT_EQ(log.size(), 4u) << "reports stop while it is off";
        c.on(zone);
        tick(1);
        // Two more lines, one enter for each side; m was created after the zone, so its line is
        // the last.
        EXPECT_EQ(log.size(), 6u) << "and start again with a new enter";
        EXPECT_EQ(log.back(), "m trigger-enter zone");
    }
}

TEST_F(ContactEventsTest, DestroyedSideDeliversTheSurvivorsExitAtOnce) {
    GameObject& zone = box("zone", {0, 0, 0}, {4, 4, 4});
    zone.getComponent<BoxCollider>()->setTrigger(true);
    listen(zone);
    GameObject& m = mover("m", {0, 0, 0});
    listen(m);
    ticks(1);
    ASSERT_EQ(log.size(), 2u);
    // The exit has to be in the log before another step runs, which is why no tick comes between
    // this call and the check.
    destroyImmediate(m);
    // The dying side hears nothing more; the survivor gets its exit, with the dying collider.
    EXPECT_EQ(log, (std::vector<std::string>{"zone trigger-enter m", "m trigger-enter zone",
                                             "zone trigger-exit m"}));
    // Later steps must not report the ended pair a second time.
    ticks(3);
    EXPECT_EQ(log.size(), 3u);

    // Destroying only the collider component: its object lives on and hears the exit too.
    GameObject& n = mover("n", {0, 0, 0});
    listen(n);
    ticks(1);
    // Here both objects survive, so both get an exit, in contrast to m above, whose recorder went
    // with its object.
    destroyImmediate(*n.getComponent<SphereCollider>());
    EXPECT_EQ(count("zone trigger-exit n"), 1);
    EXPECT_EQ(count("n trigger-exit zone"), 1);
    ticks(3);
    EXPECT_EQ(count("zone trigger-exit n"), 1);
}

TEST_F(ContactEventsTest, DestroyingInsideEnterCallbacksIsSafe) {
    // m carries two recorders; the first destroys something on its enter. Which side hears
    // its enter first follows creation order, so both orders are covered. A side that dies
    // hears nothing more; a survivor gets one exit for each enter it heard, no more.
    using Log = std::vector<std::string>;
    struct Case {
        const char* what;
        // Whether the zone is created before m, and so hears its enter first.
        bool zoneFirst;
        // Destroy during the callback, or leave it to the end of the frame so that the other
        // listeners still hear their enter.
        bool immediate;
        bool destroyOther;
        Log expected;
    } cases[] = {
        {"m destroys itself, heard first", false, true, false, {"m trigger-enter zone"}},
        {"m destroys itself, heard second",
         true,
         true,
         false,
         {"zone trigger-enter m", "m trigger-enter zone", "zone trigger-exit m"}},
        {"m destroys itself at end of frame",
         false,
         false,
         false,
         {"m trigger-enter zone", "m trigger-enter zone", "zone trigger-enter m",
          "zone trigger-exit m"}},
        // The second recorder never heard the enter, so it hears no exit either.
        {"m destroys the zone", false, true, true, {"m trigger-enter zone", "m trigger-exit zone"}},
        {"m destroys the zone, heard second",
         true,
         true,
         true,
         {"zone trigger-enter m", "m trigger-enter zone", "m trigger-exit zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        Engine e;
        // Building the zone in a lambda lets it be made before or after m, as creation order
        // decides who hears first.
        auto makeZone = [&] {
            GameObject& z = e.scene().createObject("zone");
            z.addComponent<BoxCollider>().setSize({4, 4, 4});
            z.getComponent<BoxCollider>()->setTrigger(true);
            z.addComponent<Recorder>().log = &log;
            return Ref<GameObject>(z);
        };
        Ref<GameObject> zone;
        if (c.zoneFirst) zone = makeZone();
        GameObject& mObj = e.scene().createObject("m");
        // Refs turn empty when their object is destroyed, so the checks at the end can ask who
        // survived; a plain reference could not be tested.
        Ref<GameObject> m(mObj);
        mObj.addComponent<SphereCollider>();
        mObj.addComponent<Rigidbody>().setKinematic(true);
        auto& r = mObj.addComponent<Recorder>();
        r.log = &log;
        mObj.addComponent<Recorder>().log = &log;
        if (!c.zoneFirst) zone = makeZone();
        r.react = [&c](Recorder& self, Collider& other, const char* what) {
            // The exit that follows a destruction comes back through this same reaction, and must
            // not destroy anything again.
            if (std::string(what) != "trigger-enter") return;
            GameObject& victim = c.destroyOther ? other.gameObject() : self.gameObject();
            if (c.immediate)
                destroyImmediate(victim);
            else
                destroy(victim);
        };
        // The pair ends in the first frame. The others would show a repeated exit or a pair left
        // behind.
        for (int i = 0; i < 5; ++i)
            e.frame(e.time().fixedDeltaTime());
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(PhysicsWorld::of(e).contactPairCount(), 0);
        EXPECT_EQ(zone.empty(), c.destroyOther);
        EXPECT_EQ(m.empty(), !c.destroyOther);
    }
}

TEST_F(ContactEventsTest, CollidersAddedAndRemovedInsideCallbacks) {
    GameObject& zone = box("zone", {0, 0, 0}, {4, 4, 4});
    zone.getComponent<BoxCollider>()->setTrigger(true);
    auto& z = listen(zone);
    std::vector<Ref<GameObject>> spawned;
    z.react = [&](Recorder&, Collider& other, const char* what) {
        // Only m triggers the reaction. The spawned sphere enters the zone as well, and without
        // the name check each arrival would spawn another.
        if (std::string(what) != "trigger-enter" || other.gameObject().name() != "m") return;
        // A new body inside the trigger, and the entering one turned off, mid-dispatch.
        GameObject& s = scene().createObject("spawned");
        s.addComponent<SphereCollider>();
        s.addComponent<Rigidbody>().setKinematic(true);
        spawned.emplace_back(s);
        // The collider goes off while its own enter is still being handed out, yet both sides must
        // end up with exactly one enter and one exit.
        other.setEnabled(false);
    };
    GameObject& m = mover("m", {0, 0, 0});
    listen(m);
    ticks(1);
    // Gives the sphere added during the first step's callbacks time to be noticed by the zone.
    ticks(2);
    EXPECT_EQ(count("zone trigger-enter m"), 1);
    EXPECT_EQ(count("zone trigger-exit m"), 1);
    EXPECT_EQ(count("zone trigger-enter spawned"), 1);
    EXPECT_EQ(count("m trigger-enter zone"), 1);
    EXPECT_EQ(count("m trigger-exit zone"), 1);
}

TEST_F(ContactEventsTest, BodyRemovedInsideCollisionEnterLeavesAStaticCollider) {
    GameObject& ground = box("ground", {0, -0.5f, 0}, {10, 1, 10});
    auto& g = listen(ground);
    GameObject& b = ball("ball", {0, 1, 0});
    listen(b);
    g.react = [](Recorder&, Collider& other, const char* what) {
        // Limited to the enter: once the body is gone the collider has none attached, so the exit
        // that follows would have nothing to dereference.
        if (std::string(what) == "enter") destroyImmediate(*other.attachedRigidbody());
    };
    seconds(1);
    EXPECT_EQ(b.getComponent<Rigidbody>(), nullptr);
    // The ball has radius 0.5 and the ground's top is at 0. With its body destroyed on landing,
    // the ball is no longer simulated and stays at about 0.5.
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.05f) << "stays where it landed";
    // Two static colliders no longer collide: the pair ended once, on both sides.
    EXPECT_EQ(count("ground enter ball"), 1);
    EXPECT_EQ(count("ground exit ball"), 1);
    EXPECT_EQ(count("ball exit ground"), 1);
    EXPECT_EQ(world().contactPairCount(), 0);
}

TEST_F(ContactEventsTest, IgnoredLayerPairsPassThroughSilently) {
    world().ignoreLayerCollision(8, 9);
    // Set as (8, 9) and read as (9, 8): the setting is symmetric, and the mask for layer 8 has bit
    // 9 cleared to match.
    EXPECT_TRUE(world().getIgnoreLayerCollision(9, 8));
    EXPECT_EQ(world().collisionMask(8) & (1u << 9), 0u);
    GameObject& ground = box("ground", {0, -0.5f, 0}, {10, 1, 10});
    ground.setLayer(8);
    listen(ground);
    GameObject& b = ball("ball", {0, 1, 0});
    b.setLayer(9);
    seconds(1);
    // A second of free fall from 1 ends near -3.9, so -2 is well past the ground.
    EXPECT_LT(b.transform().position().y, -2.0f) << "fell through";
    EXPECT_TRUE(log.empty());

    // Allowing the pair again applies to objects already in the world.
    world().ignoreLayerCollision(8, 9, false);
    // A new ball set 3 units to the side, still over the ground; the first one is already far
    // below.
    GameObject& c = ball("c", {3, 1, 0});
    c.setLayer(9);
    seconds(1);
    EXPECT_NEAR(c.transform().position().y, 0.5f, 0.03f);
    EXPECT_EQ(count("ground enter c"), 1);

    // A layer changed on a live object takes effect at the next step.
    c.setLayer(8);
    // The ball now shares the ground's layer, and ignoring a layer against itself takes away its
    // support. The resting contact must end with an exit, and the ball falls on from 0.5.
    world().ignoreLayerCollision(8, 8);
    seconds(1);
    EXPECT_LT(c.transform().position().y, -1.0f);
    EXPECT_EQ(count("ground exit c"), 1);
}

TEST_F(ContactEventsTest, SceneChangeEndsPairsWithoutEvents) {
    GameObject& zone = box("zone", {0, 0, 0}, {4, 4, 4});
    zone.getComponent<BoxCollider>()->setTrigger(true);
    listen(zone);
    listen(mover("m", {0, 0, 0}));
    ticks(1);
    ASSERT_EQ(log.size(), 2u);
    // Unlike destroying one side, this removes both at once: the log stays at two lines, while the
    // pairs and colliders are gone before the next step.
    engine->changeScene("next");
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(world().contactPairCount(), 0);
    EXPECT_EQ(world().colliderCount(), 0);
    ticks(2);
}

} // namespace
