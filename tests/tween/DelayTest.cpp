/*
 * Checks the ways to run a callback after a wait: a delay tied to an owning component, a timer the
 * caller polls, and a manager component that keeps a list of pending records. The tests register
 * callbacks, advance the engine by frames of known length, then look at the counters or logs the
 * callbacks wrote. Frames run without a length last 1/60 s, so a wait in seconds converts to a
 * frame count. The last test covers when the action queue's shared instance changes.
 */
#include "EngineFixture.h"

#include "tween/DelayCallbackManager.h"
#include "tween/XActionMngr.h"
#include "util/Utils.h"

#include <functional>
#include <string>
#include <vector>

using namespace vx;

namespace {

// Runs a hook of the test's choosing in its frame tick.
struct Ticker : Component {
    std::function<void(Ticker&)> tick;
    void onUpdate() override {
        if (tick) tick(*this);
    }
};

class DelayTest : public test::EngineTest {
protected:
    Ticker& ticker() { return make("owner").addComponent<Ticker>(); }
};

TEST_F(DelayTest, ZeroDelayRunsOnALaterFrameNeverInsideTheCall) {
    Ticker& t = ticker();
    std::vector<long> firedOn;
    bool started = false;
    t.tick = [&](Ticker& self) {
        if (started) return;
        started = true;
        Utils::runDelay(
            self, [&] { firedOn.push_back(engine->time().frameCount()); }, 0);
        EXPECT_TRUE(firedOn.empty());
    };
    engine->runFrames(3);
    // Started in the tick of frame 1, whose delayed calls ran after it: still a later frame.
    EXPECT_EQ(firedOn, std::vector<long>{2});
}

// At 1/60 s a frame, 2 s is 120 frames: 119 leave the realtime wait pending and one more fires it.
// The scaled wait gathers nothing at time scale 0, even over 600 further frames.
TEST_F(DelayTest, ScaledWaitStopsWithTheClockRealtimeWaitDoesNot) {
    Ticker& t = ticker();
    int scaled = 0, real = 0;
    engine->time().setTimeScale(0);
    Utils::runDelay(
        t, [&] { ++scaled; }, 2);
    Utils::runDelay(
        t, [&] { ++real; }, 2, true);
    engine->runFrames(119);
    EXPECT_EQ(real, 0);
    engine->frame();
    EXPECT_EQ(real, 1);
    engine->runFrames(600);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(real, 1);
}

TEST_F(DelayTest, WaitIsDroppedWhenItsOwnerIsDeactivatedOrDestroyed) {
    Ticker& a = ticker();
    Ticker& b = ticker();
    int fired = 0;
    Utils::runDelay(
        a, [&] { ++fired; }, 0.1f);
    Utils::runDelay(
        b, [&] { ++fired; }, 0.1f);
    // Five frames are less than 0.1 s, so `a` is active again before its wait would have been due.
    // A wait that was merely paused would still fire in the next 30 frames.
    a.gameObject().setActive(false);
    destroyImmediate(b.gameObject());
    engine->runFrames(5);
    a.gameObject().setActive(true);
    engine->runFrames(30);
    EXPECT_EQ(fired, 0);
}

TEST_F(DelayTest, RoutineStartsOnceAndNeedsAnAction) {
    Ticker& t = ticker();
    int fired = 0;
    Utils::DelayRoutine routine = Utils::DelayFuc([&] { ++fired; }, 0, false);
    EXPECT_TRUE(routine.start(t));
    EXPECT_FALSE(routine.start(t));
    // An empty action is refused by start, just like a second start of the same routine.
    EXPECT_FALSE(Utils::DelayFuc({}, 0, false).start(t));
    engine->runFrames(3);
    EXPECT_EQ(fired, 1);
}

TEST_F(DelayTest, WaitObjectDropsTheSurplusOfEachPeriod) {
    Utils::WaitObject timer;
    timer.waitTime = 1;
    std::vector<int> firedAt;
    int tick = 0;
    timer.callback = [&] { firedAt.push_back(tick); };
    // Four steps of 0.3 s make 1.2 s, and the 0.2 s over is thrown away. Carried over, it would
    // bring the second call at tick 7 (2.1 s) instead of 8.
    for (tick = 1; tick <= 12; ++tick) {
        engine->frame(0.3f);
        timer.update();
    }
    EXPECT_EQ(firedAt, (std::vector<int>{4, 8, 12}));
    EXPECT_FLOAT_EQ(timer.time(), 0);
}

class DelayCallbackManagerTest : public DelayTest {
protected:
    DelayCallbackManager& mgr = make("timers").addComponent<DelayCallbackManager>();
    std::vector<std::string> log;
    std::function<void()> note(std::string s) {
        return [this, s] { log.push_back(s); };
    }
};

TEST_F(DelayCallbackManagerTest, DueRecordsFireInTheOrderAdded) {
    mgr.addCallback(1, note("first"), false);
    mgr.addCallback(0.5f, note("second"), false);
    mgr.addCallback(0.5f, note("third"), false);
    mgr.addCallback(0.5f, nullptr, false);
    engine->frame(0.25f);
    EXPECT_TRUE(log.empty());
    engine->frame(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"second", "third"}));
    // What remains is the 1 s record; the one with a null callback has left the list without a
    // call.
    EXPECT_EQ(mgr.pending().size(), 1u);
    engine->frame(0.25f);
    engine->frame(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"second", "third", "first"}));
    EXPECT_TRUE(mgr.pending().empty());
}

TEST_F(DelayCallbackManagerTest, RecordAddedByACallbackJoinsTheSameWalk) {
    mgr.addCallback(
        0.25f,
        [&] {
            log.push_back("a");
            mgr.addCallback(0.25f, note("appended"), false);
            mgr.addCallback(0.5f, note("later"), false);
        },
        false);
    mgr.addCallback(0.25f, note("b"), false);
    engine->frame(0.25f);
    // The appended record already gathered this tick's time.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "appended"}));
    engine->frame(0.25f);
    EXPECT_EQ(log.back(), "later");
}

TEST_F(DelayCallbackManagerTest, UnscaledRecordsCountWhileTheClockIsStopped) {
    engine->time().setTimeScale(0);
    mgr.addCallback(0.5f, note("scaled"), false);
    mgr.addCallback(0.5f, note("unscaled"), true);
    engine->runFrames(60);
    EXPECT_EQ(log, std::vector<std::string>{"unscaled"});
}

// Both records are due in the same walk, so the manager must stop walking its list once the first
// callback has destroyed it.
TEST_F(DelayCallbackManagerTest, CallbackMayDestroyItsManager) {
    mgr.addCallback(
        0, [&] { destroyImmediate(mgr); }, false);
    mgr.addCallback(0, note("never"), false);
    engine->runFrames(2);
    EXPECT_TRUE(log.empty());
}

// The instance changes when a component goes through its first frame, not when it is added.
// Destroying the current one leaves the instance empty, although `a` still lives.
TEST_F(DelayTest, ActionQueueKeepsTheLastInstanceThatStarted) {
    XActionMngr& a = make("a").addComponent<XActionMngr>();
    engine->frame();
    EXPECT_EQ(XActionMngr::instance.get(), &a);
    XActionMngr& b = make("b").addComponent<XActionMngr>();
    EXPECT_EQ(XActionMngr::instance.get(), &a);
    engine->frame();
    EXPECT_EQ(XActionMngr::instance.get(), &b);
    destroyImmediate(b.gameObject());
    EXPECT_FALSE(XActionMngr::instance);
}

} // namespace
