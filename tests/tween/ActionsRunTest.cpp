/*
 * Checks the life of a run: when it starts, waits, repeats, reverses and ends, and who is told
 * about the end. Runs are started by runAction, by activating the object, after loading, or
 * through the sibling and ping-pong calls. The tests then step quarter-second frames and compare
 * x, which the fixture's tween moves from 0 to 1 in one second. Completion is seen through
 * callbacks handed to a run and through listeners stored in the component's event, which follow
 * different rules on how long they last.
 */
#include "TweenFixture.h"

#include "platform/assets/Registry.h"

#include <string>

using namespace vx;
using Kind = Actions::enType;

namespace {

// Answers the message a configured completion listener sends.
struct DoneCounter : Component {
    int done = 0;
    void onTweenDone() { ++done; }
};

} // namespace

// Registers the message by name, because a configured listener stores only a target object and the
// string "onTweenDone".
VX_COMPONENT(DoneCounter) {
    t.message("onTweenDone", &DoneCounter::onTweenDone);
}

namespace {

class ActionsRunTest : public test::TweenTest {
protected:
    int completions = 0;
    // The callback writes to the shared counter, so tests that loop over several cases reset it to
    // 0 at the start of each round.
    Actions::Callback count() {
        return [this](Actions&) { ++completions; };
    }
};

struct CycleCase {
    const char* name;
    int repeat;
    float delay;
    std::vector<float> xs; // after each quarter-second frame
    int completions;
};

// Each case lists x after every frame. A repeat of 0 shows the start state and then does nothing,
// 3 plays three cycles with one callback at the very end, and -1 goes on without ever calling
// back. Between cycles x goes straight from 1 to 0.25, as the next cycle advances on the frame
// after the last one ended.
TEST_F(ActionsRunTest, CyclesOfARun) {
    const std::vector<CycleCase> cases = {
        {"never advances", 0, 0, {0, 0, 0, 0, 0, 0}, 0},
        {"three back to back",
         3,
         0,
         {.25f, .5f, .75f, 1, .25f, .5f, .75f, 1, .25f, .5f, .75f, 1, 1, 1},
         1},
        // An endless run waits before every cycle, showing where the last one ended.
        {"endless", -1, 0.5f, {0, 0, .25f, .5f, .75f, 1, 1, 1, .25f, .5f, .75f, 1, 1, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        completions = 0;
        // Moves the object away from the path, so that finding it at the origin right after
        // runAction proves the start state was written.
        obj.transform().setLocalPosition({5, 5, 5});
        tween.repeat = c.repeat;
        tween.delay = c.delay;
        tween.runAction(false, count());
        EXPECT_EQ(obj.transform().localPosition(), Vector3(0, 0, 0)) << "start state at once";
        const std::vector<float> xs = trace(static_cast<int>(c.xs.size()));
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_FLOAT_EQ(xs[i], c.xs[i]) << "frame " << i + 1;
        EXPECT_EQ(completions, c.completions);
    }
}

TEST_F(ActionsRunTest, ThirdCycleEndsTheRunAndCallsBackOnce) {
    tween.repeat = 3;
    tween.runAction(false, count());
    quarter(11);
    EXPECT_EQ(completions, 0);
    // After 2.75 seconds the third cycle is still running and still counted; the count falls to 0
    // only when that cycle ends.
    EXPECT_EQ(tween.pendingCycles(), 1);
    quarter();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tween.pendingCycles(), 0);
}

TEST_F(ActionsRunTest, ZeroDurationShowsTheEndOnTheFirstTickAfterTheWait) {
    for (float timeScale : {1.0f, 0.0f}) {
        SCOPED_TRACE(timeScale);
        completions = 0;
        // At scale 0 the frame adds no time, so elapsed time and duration are both 0.
        engine->time().setTimeScale(timeScale);
        tween.duration = 0;
        tween.runAction(false, count());
        EXPECT_FLOAT_EQ(x(), 0);
        quarter();
        // With the clock stopped the cycle still ends: 0 / 0 never reaches the transform.
        EXPECT_FLOAT_EQ(x(), 1);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(ActionsRunTest, DelayHoldsTheStartAndTheLastWaitTickShowsNoProgress) {
    const float dt = 1.0f / 60.0f;
    tween.delay = 0.5f;
    tween.runAction();
    for (int i = 1; i <= 30; ++i) {
        engine->frame(dt);
        ASSERT_FLOAT_EQ(x(), 0) << "wait tick " << i;
    }
    // The 30th tick uses up the half second and passes nothing on to the move. Progress starts
    // with tick 31, which shows x = 1/60.
    EXPECT_FALSE(tween.isWaiting());
    engine->frame(dt);
    EXPECT_FLOAT_EQ(x(), dt);
}

TEST_F(ActionsRunTest, RealTimeRunsWhileTheClockIsStopped) {
    engine->time().setTimeScale(0);
    tween.runAction();
    quarter(2);
    EXPECT_FLOAT_EQ(x(), 0);
    // Switched on in the middle of the run. The two frames before it added nothing, so two more
    // quarters give exactly 0.5.
    tween.useRealTime = true;
    quarter(2);
    EXPECT_FLOAT_EQ(x(), 0.5f);
}

TEST_F(ActionsRunTest, ReverseRunGoesFromTheEndToTheStart) {
    tween.runAction(true, count());
    EXPECT_FLOAT_EQ(x(), 1);
    EXPECT_EQ(trace(4), (std::vector<float>{.75f, .5f, .25f, 0}));
    EXPECT_EQ(completions, 1);
}

TEST_F(ActionsRunTest, UnknownOnlyReplacesTheListeners) {
    tween.type = Kind::Unknown;
    obj.transform().setLocalPosition({3, 0, 0});
    int first = 0;
    tween._action.addListener([&](Actions&) { ++first; });
    tween.runAction(false, count());
    // One listener remains, the one handed to runAction: the earlier one was replaced although
    // this kind has nothing to run. Neither is ever called, and the object keeps its place.
    EXPECT_EQ(tween._action.codeListenerCount(), 1u);
    quarter(8);
    EXPECT_FLOAT_EQ(x(), 3);
    EXPECT_EQ(first + completions, 0);
}

TEST_F(ActionsRunTest, CallbackGivenToARunIsCalledAtTheEndOfThatRunOnly) {
    for (bool once : {true, false}) {
        SCOPED_TRACE(once);
        completions = 0;
        tween._callbackOnce = once;
        tween.runAction(false, count());
        quarter(4);
        // Started without a callback, so the one given to the first run must be gone, even when
        // _callbackOnce is off and the event itself is kept.
        tween.runAction();
        quarter(4);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(ActionsRunTest, ConfiguredListenersFireOnceOnlyWhenTheEventIsReplaced) {
    struct Case {
        bool callbackOnce;
        int afterTwoRuns;
    };
    for (Case c : {Case{true, 1}, Case{false, 2}}) {
        SCOPED_TRACE(c.callbackOnce);
        GameObject& host = make("host");
        DoneCounter& counter = host.addComponent<DoneCounter>();
        Actions& a = addMove(make("tweened"));
        a._callbackOnce = c.callbackOnce;
        // A listener stored as data rather than as code. It is dropped after the first end only
        // when _callbackOnce replaces the whole event; otherwise each run calls it again.
        a._action.dataListeners().push_back({Ref<GameObject>(host), "onTweenDone", {}});
        a.runAction();
        quarter(4);
        EXPECT_EQ(counter.done, 1);
        a.runAction();
        quarter(4);
        EXPECT_EQ(counter.done, c.afterTwoRuns);
    }
}

TEST_F(ActionsRunTest, CompletionCallbackMayStartTheNextRun) {
    std::vector<std::string> log;
    tween.runAction(false, [&](Actions& a) {
        log.push_back("out");
        // Starts the next run while the first one's listeners are still being called. Clearing the
        // event after that call would lose the new callback, and "back" would not be logged.
        a.runAction(true, [&](Actions&) { log.push_back("back"); });
    });
    quarter(4);
    EXPECT_EQ(log, std::vector<std::string>{"out"});
    EXPECT_FLOAT_EQ(x(), 1);
    EXPECT_EQ(trace(4), (std::vector<float>{.75f, .5f, .25f, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"out", "back"}));
}

TEST_F(ActionsRunTest, ListenerThatDestroysTheComponentEndsTheRaise) {
    for (bool once : {true, false}) {
        SCOPED_TRACE(once);
        Actions& a = addMove(make("doomed"));
        a._callbackOnce = once;
        int later = 0;
        a.runAction(false, [](Actions& self) { destroyImmediate(self); });
        // Has to be added after runAction, which replaces the listeners from code. It stands
        // second in line and must not be called once the first listener has destroyed the
        // component.
        a._action.addListener([&](Actions&) { ++later; });
        quarter(4);
        EXPECT_EQ(later, 0);
        // The reference held by this test is dead by now, so the check looks the object up by
        // name. Removing that object afterwards keeps the next round's lookup from finding it.
        EXPECT_EQ(engine->scene().find("doomed")->getComponent<Actions>(), nullptr);
        destroyImmediate(*engine->scene().find("doomed"));
    }
}

TEST_F(ActionsRunTest, DestroyedMidRunNeverCallsBack) {
    for (bool immediate : {true, false}) {
        SCOPED_TRACE(immediate);
        completions = 0;
        GameObject& go = make("doomed");
        Actions& a = addMove(go);
        a.runAction(false, count());
        quarter(2);
        // Destroyed half way, at once or by the deferred call. The eight frames that follow are
        // far more than the run had left, so a surviving tween would have called back.
        immediate ? destroyImmediate(go) : destroy(go);
        quarter(8);
        EXPECT_EQ(completions, 0);
    }
}

TEST_F(ActionsRunTest, DestroyedFollowTargetLeavesTheLastPointItGave) {
    GameObject& target = make("target");
    target.transform().setLocalPosition({4, 0, 0});
    tween.moveTo = &target.transform();
    tween.runAction(false, count());
    quarter(2);
    EXPECT_FLOAT_EQ(x(), 2);
    // The tween keeps the last position it read, x = 4, and finishes there with its callback
    // instead of stopping or falling back to its own end value.
    destroyImmediate(target);
    quarter(2);
    EXPECT_FLOAT_EQ(x(), 4);
    EXPECT_EQ(completions, 1);
}

TEST_F(ActionsRunTest, RunsPauseWhileDisabled) {
    tween.runAction();
    quarter(2);
    tween.setEnabled(false);
    // Four frames are a whole duration, so a run that kept going would have reached 1. The same
    // holds for the inactive object below; the run then continues from 0.5 to 0.75.
    quarter(4);
    EXPECT_FLOAT_EQ(x(), 0.5f);
    tween.setEnabled(true);
    obj.setActive(false);
    quarter(4);
    obj.setActive(true);
    quarter();
    EXPECT_FLOAT_EQ(x(), 0.75f);
}

TEST_F(ActionsRunTest, RunWhenEnableRestartsOnEveryActivation) {
    tween.runWhenEnable = true;
    // The object is already active when the flag is set, so it has to be switched off first for
    // the activation to count.
    obj.setActive(false);
    obj.setActive(true);
    quarter(2);
    EXPECT_FLOAT_EQ(x(), 0.5f);
    obj.setActive(false);
    obj.setActive(true);
    EXPECT_FLOAT_EQ(x(), 0);
    quarter();
    EXPECT_FLOAT_EQ(x(), 0.25f);
}

TEST_F(ActionsRunTest, RunAfterLoadStartsOnTheFirstFrame) {
    tween._runAfterLoad = true;
    EXPECT_FLOAT_EQ(x(), 0);
    // Placed after the flag is set but before the first frame. Reading 0.25 afterwards shows that
    // the run both started and advanced within that frame.
    obj.transform().setLocalPosition({9, 0, 0});
    quarter();
    EXPECT_FLOAT_EQ(x(), 0.25f);
}

struct SiblingCase {
    const char* name;
    bool noDelay;
    std::vector<std::pair<float, float>> durationAndDelay;
    size_t picked;
};

// The end of a run is its delay plus its duration. With a common delay of 0.5 the first case ends
// at 1.5, 2.5 and 2.5, and the earlier of the equals wins. In the second the delay of 5 is
// overwritten, otherwise the first tween would end last. In the third the own delays give 2.5, 2
// and 2.25.
TEST_F(ActionsRunTest, SiblingRunsGiveTheCallbackToTheOneThatEndsLast) {
    const std::vector<SiblingCase> cases = {
        {"longest, first of equals", false, {{1, 0}, {2, 0}, {2, 0}}, 1},
        {"common delay replaces own", false, {{1, 5}, {2, 0}, {1.5f, 0}}, 1},
        {"own delays count", true, {{1, 1.5f}, {2, 0}, {2, 0.25f}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& go = make("siblings");
        std::vector<Actions*> all;
        for (auto [d, w] : c.durationAndDelay) {
            Actions& a = addMove(go);
            a.duration = d;
            a.delay = w;
            all.push_back(&a);
        }
        Actions* got = nullptr;
        auto cb = [&](Actions& a) { got = &a; };
        // Called on the second component throughout, though the third case picks the first, so the
        // caller has no special claim to the callback.
        if (c.noDelay)
            all[1]->runAllSiblingActionsNoDelay(false, cb);
        else
            all[1]->runAllSiblingActions(false, cb, 0.5f);
        if (!c.noDelay) {
            for (Actions* a : all)
                EXPECT_FLOAT_EQ(a->delay, 0.5f);
        }
        // Five seconds outlast the longest run of 2.5, so no sibling may have a cycle left.
        quarter(20);
        EXPECT_EQ(got, all[c.picked]);
        for (Actions* a : all)
            EXPECT_EQ(a->pendingCycles(), 0);
        destroyImmediate(go);
    }
}

TEST_F(ActionsRunTest, PingPongPlaysItsLegsThenARunWhenEnableActivationPlaysForward) {
    tween.reverseLoopCount = 2;
    tween.runWhenEnable = true;
    obj.setActive(false);
    obj.setActive(true);
    // The first leg is taken off the count as soon as it starts, leaving one for the way back.
    EXPECT_EQ(tween.reverseLoopCount, 1);
    quarter(4);
    EXPECT_FLOAT_EQ(x(), 1);
    // The next leg starts on a later frame than the one that ended the first.
    quarter();
    EXPECT_FLOAT_EQ(x(), 1);
    EXPECT_EQ(tween.reverseLoopCount, 0);
    EXPECT_EQ(trace(4), (std::vector<float>{.75f, .5f, .25f, 0}));
    quarter(8);
    EXPECT_FLOAT_EQ(x(), 0);
    EXPECT_EQ(tween.pendingCycles(), 0);

    // With the count used up, activation plays a plain forward run: x stays at 1 and no leg back
    // follows.
    obj.setActive(false);
    obj.setActive(true);
    EXPECT_EQ(trace(6), (std::vector<float>{.25f, .5f, .75f, 1, 1, 1}));
    EXPECT_EQ(tween.reverseLoopCount, 0);
}

TEST_F(ActionsRunTest, EndlessPingPongAfterTheLoadDelay) {
    tween.reverseLoopCount = -1;
    tween._runAfterLoad = true;
    tween.reverseLoopDelay = 0.5f;
    quarter(2);
    EXPECT_EQ(tween.pendingCycles(), 0) << "still in the load delay";
    std::vector<float> ends;
    // Five frames are enough for each leg, so the half second of reverseLoopDelay holds back only
    // the first one. Waiting it again between legs would move the samples away from the ends 1 and
    // 0.
    for (int leg = 0; leg < 4; ++leg) {
        quarter(5);
        ends.push_back(x());
    }
    EXPECT_EQ(ends, (std::vector<float>{1, 0, 1, 0}));
    EXPECT_EQ(tween.reverseLoopCount, -1);
}

TEST_F(ActionsRunTest, PingPongWaitEndsWithTheObject) {
    tween.reverseLoopCount = 4;
    tween.reverseLoopAnimation();
    quarter(4);
    // The first leg has just ended and the second would start on a later frame. Deactivating the
    // object in between cancels that wait for good: after eight more frames x is still 1 and the
    // count still 3.
    obj.setActive(false);
    quarter();
    obj.setActive(true);
    quarter(8);
    EXPECT_FLOAT_EQ(x(), 1);
    EXPECT_EQ(tween.reverseLoopCount, 3);
}

} // namespace
