/*
 * Pins down what an engine frame does and how engine-wide lookups behave. A frame advances scaled
 * and unscaled time, runs fixed ticks from accumulated time, calls component updates, fires due
 * delays and takes in the input fed before it. Other tests cover messages sent by name, services
 * looked up by type, and which engine is current as engines come and go.
 */
#include "EngineFixture.h"

#include "platform/core/Log.h"

using namespace vx;

namespace {

struct Counter : Component {
    int fixed = 0, updates = 0;
    void onFixedUpdate() override { ++fixed; }
    void onUpdate() override { ++updates; }
};

class EngineLoopTest : public test::EngineTest {};

// The expected ticks follow from a fixed step of 0.02 s: 40 x 0.005 s = 0.2 s makes 10, and 10 x
// 0.1 s = 1 s makes 50. A new engine per case starts with no time left over from the one before.
// The two 0.5 s frames reach the cap of 8 ticks each, so 16.
TEST_F(EngineLoopTest, FixedStepAccumulatorTicks) {
    struct Case {
        float frame;
        int frames;
        int ticks;
    } cases[] = {{0.005f, 40, 10}, {0.02f, 10, 10}, {0.1f, 10, 50}, {0.5f, 2, 16}};
    for (const auto& c : cases) {
        Engine e;
        auto& k = e.scene().createObject("k").addComponent<Counter>();
        for (int i = 0; i < c.frames; ++i)
            e.frame(c.frame);
        // 0.5 s frames: the scaled frame is capped at 1/3 s and each frame at 8 ticks.
        EXPECT_EQ(k.fixed, c.ticks) << "frame time " << c.frame;
        EXPECT_EQ(k.updates, c.frames);
    }
}

TEST_F(EngineLoopTest, TimeScaleZeroStopsScaledButNotUnscaledDelays) {
    auto& k = make("k").addComponent<Counter>();
    int scaled = 0, unscaled = 0;
    engine->delays().start(k, 0.1, false, [&] { ++scaled; });
    engine->delays().start(k, 0.1, true, [&] { ++unscaled; });
    engine->time().setTimeScale(0);
    engine->runFrames(30);
    EXPECT_EQ(scaled, 0);
    // 30 frames are 0.5 s of unscaled time, well past 0.1 s, and the delay still fires just once.
    EXPECT_EQ(unscaled, 1);
    EXPECT_EQ(k.fixed, 0);
    engine->time().setTimeScale(1);
    engine->runFrames(10);
    // The scaled delay was held, not dropped: 10 frames at scale 1 add 0.167 s, enough to end it.
    EXPECT_EQ(scaled, 1);
}

TEST_F(EngineLoopTest, ZeroDelayEndsOnALaterFrame) {
    auto& k = make("k").addComponent<Counter>();
    bool ran = false;
    engine->frame();
    engine->delays().start(k, 0, false, [&] { ran = true; });
    // Started outside a frame: the next frame is already later.
    engine->frame();
    EXPECT_TRUE(ran);

    ran = false;
    struct Starter : Component {
        std::function<void()> fn;
        void onUpdate() override {
            // Exchanging fn for null starts a single delay; otherwise each update would start
            // another.
            if (fn) engine().delays().start(*this, 0, false, std::exchange(fn, nullptr));
        }
    };
    make("s").addComponent<Starter>().fn = [&] { ran = true; };
    engine->frame(); // starts it during the tick
    EXPECT_FALSE(ran);
    engine->frame();
    EXPECT_TRUE(ran);
}

TEST_F(EngineLoopTest, DelayDroppedWhenOwnerDeactivatedOrDestroyed) {
    auto& a = make("a").addComponent<Counter>();
    auto& b = make("b").addComponent<Counter>();
    int runs = 0;
    engine->delays().start(a, 0.05, false, [&] { ++runs; });
    engine->delays().start(b, 0.05, false, [&] { ++runs; });
    a.gameObject().setActive(false);
    destroyImmediate(b.gameObject());
    engine->runFrames(10);
    // Reactivating does not revive the delay that deactivation dropped.
    a.gameObject().setActive(true);
    engine->runFrames(10);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(engine->delays().count(), 0u);
}

TEST_F(EngineLoopTest, MessagesReachEveryMatchingHandlerAndNoneIsSilent) {
    struct Coins : Component {
        int got = 0;
        void onGetCoins(int n) { got += n; }
    };
    struct Other : Component {
        int got = 0;
        void onGetCoins(int n) { got += 10 * n; }
        void reset() { got = 0; }
    };
    // Handlers are registered by name, and two types can share one: sending 2 gives Coins 2 and
    // Other 10 x 2 = 20.
    Messages::add("onGetCoins", &Coins::onGetCoins);
    Messages::add("onGetCoins", &Other::onGetCoins);
    Messages::add("reset", &Other::reset);
    GameObject& g = make("canvas");
    auto& c = g.addComponent<Coins>();
    auto& o = g.addComponent<Other>();
    LogCapture log;
    g.sendMessage("onGetCoins", 2);
    EXPECT_EQ(c.got, 2);
    EXPECT_EQ(o.got, 20);
    g.sendMessage("nobody", 1);
    // A payload of the wrong type skips the handlers, leaving the sums as they were, and logs
    // nothing.
    g.sendMessage("onGetCoins", std::string("wrong type"));
    EXPECT_EQ(c.got, 2);
    g.sendMessage("reset");
    EXPECT_EQ(o.got, 0);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(EngineLoopTest, InputPressAndReleaseInOneFrameGiveDownAndUp) {
    // Fed events show up at the next frame(). A press and release before the same frame set both
    // edges, yet the button does not read as held.
    auto& feed = engine->input().feed();
    feed.setPointer({100, 200});
    feed.pressButton(0);
    feed.releaseButton(0);
    engine->frame();
    const Input& in = engine->input();
    EXPECT_TRUE(in.getMouseButtonDown(0));
    EXPECT_TRUE(in.getMouseButtonUp(0));
    EXPECT_FALSE(in.getMouseButton(0));
    EXPECT_EQ(in.mousePosition(), (Vector2{100, 200}));
    engine->frame();
    EXPECT_FALSE(in.getMouseButtonDown(0));
    EXPECT_FALSE(in.getMouseButtonUp(0));
    feed.pressNamed("Fire1");
    feed.setAxis("Horizontal", -1);
    engine->frame();
    EXPECT_TRUE(in.getButtonDown("Fire1"));
    EXPECT_TRUE(in.getButton("Fire1"));
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -1);
    EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 0);
    EXPECT_FALSE(in.getMouseButton(7));
}

} // namespace

namespace {
// A plain TEST, because a fixture's engine would still be alive at the end and current() would not
// be null. On replacement the new engine is already current when the old one is destroyed, so that
// destruction must leave the current engine alone.
TEST(EngineCurrentTest, FollowsLiveEnginesWhateverTheDestructionOrder) {
    auto a = std::make_unique<vx::Engine>();
    auto b = std::make_unique<vx::Engine>();
    EXPECT_EQ(vx::Engine::current(), b.get());
    b.reset();
    EXPECT_EQ(vx::Engine::current(), a.get());
    // Replacing a fixture's engine builds the new one before the old one goes.
    a = std::make_unique<vx::Engine>();
    EXPECT_EQ(vx::Engine::current(), a.get());
    a.reset();
    EXPECT_EQ(vx::Engine::current(), nullptr);
}
} // namespace

namespace {
struct Target : vx::Component {
    vx::Component* got = nullptr;
    void onComponent(vx::Component* c) { got = c; }
};
struct Other : vx::Component {};

TEST_F(EngineLoopTest, AComponentArgumentReachesHandlersOfItsType) {
    vx::Messages::add("onComponent", &Target::onComponent);
    vx::GameObject& g = make("g");
    auto& t = g.addComponent<Target>();
    auto& o = g.addComponent<Other>();
    // The argument is sent as a Ref and arrives at the handler as a plain Component pointer.
    g.sendMessage("onComponent", vx::Ref<vx::Component>(&o));
    EXPECT_EQ(t.got, &o);
}
// Services are found by the type they were added under, not by their own dynamic type, and
// adding another under the same type replaces the one found.
TEST_F(EngineLoopTest, ServicesAreFoundByTheTypeTheyWereAddedUnder) {
    struct Base : EngineService {
        int id = 0;
    };
    struct Impl : Base {};
    struct Unrelated : EngineService {};
    auto first = std::make_unique<Impl>();
    first->id = 1;
    engine->addService<Base>(std::move(first));
    EXPECT_EQ(engine->service<Base>()->id, 1);
    // The stored object is an Impl, but it was added as Base, so looking it up as Impl finds
    // nothing.
    EXPECT_EQ(engine->service<Impl>(), nullptr);
    EXPECT_EQ(engine->service<Unrelated>(), nullptr);
    auto second = std::make_unique<Base>();
    second->id = 2;
    engine->addService<Base>(std::move(second));
    EXPECT_EQ(engine->service<Base>()->id, 2);
    Unrelated& u = engine->getOrAddService<Unrelated>();
    // The first call created the service; the second returns the same one.
    EXPECT_EQ(&engine->getOrAddService<Unrelated>(), &u);
    EXPECT_EQ(engine->service<Base>()->id, 2);
}

} // namespace
