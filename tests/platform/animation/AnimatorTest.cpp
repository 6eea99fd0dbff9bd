#include "EngineFixture.h"

#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"

using namespace vx;
using Mode = AnimatorConditionMode;

namespace {

// A character's state machine: "state" picks idle, run or air from any state; "hurt" leads
// from run only; a state without a clip and a slowed state round it off.
class AnimatorTest : public test::EngineTest {
protected:
    AnimatorTest() {
        controller.animationClips = {Ref<AnimationClip>(&idleClip), Ref<AnimationClip>(&runClip)};
        controller.parameters = {{"state", 17}, {"hurt", 0}};
        controller.states = {{"idle", "idle_clip", 1},
                             {"run", "run_clip", 1},
                             {"air", "", 1},
                             {"stagger", "run_clip", 0.5f}};
        controller.transitions = {{"", "run", {{Mode::Equals, "state", 6}}},
                                  {"", "idle", {{Mode::Equals, "state", 17}}},
                                  {"", "air", {{Mode::Equals, "state", 7}}},
                                  {"run", "stagger", {{Mode::Greater, "hurt", 0}}}};
        animator.runtimeAnimatorController = &controller;
    }
    std::string current() const { return animator.getCurrentAnimatorStateInfo(0).name; }

    AnimationClip idleClip{"idle_clip", 2};
    AnimationClip runClip{"run_clip", 1};
    AnimatorController controller;
    Animator& animator = make("hero").addComponent<Animator>();
};

TEST_F(AnimatorTest, IntegerParametersAreTheDeclaredOnesOnly) {
    EXPECT_EQ(animator.getInteger("state"), 17);
    EXPECT_TRUE(animator.setInteger("state", 6));
    EXPECT_EQ(animator.getInteger("state"), 6);
    EXPECT_FALSE(animator.setInteger("State", 3));
    EXPECT_EQ(animator.getInteger("State"), 0);
    EXPECT_FALSE(animator.hasParameter("State"));
    // Another controller: the values of the old one do not leak into it.
    AnimatorController other;
    other.parameters = {{"state", 2}};
    animator.runtimeAnimatorController = &other;
    EXPECT_EQ(animator.getInteger("state"), 2);
    EXPECT_EQ(animator.getInteger("hurt"), 0);
    EXPECT_TRUE(animator.setInteger("state", 5));
    // Back to the first controller: its values were dropped with the switch.
    animator.runtimeAnimatorController = &controller;
    EXPECT_EQ(animator.getInteger("state"), 17);
    animator.runtimeAnimatorController = nullptr;
    EXPECT_FALSE(animator.setInteger("state", 1));
    EXPECT_EQ(animator.getInteger("state"), 0);
}

TEST_F(AnimatorTest, ParameterDrivesTheStateThroughTransitions) {
    // The entry state, then the transition "state" == 17 keeps it.
    engine->frame(0.25f);
    EXPECT_EQ(current(), "idle");
    EXPECT_NEAR(animator.getCurrentAnimatorStateInfo(0).normalizedTime, 0.125f, 1e-5f);

    animator.setInteger("state", 6);
    engine->frame(0.25f);
    EXPECT_EQ(current(), "run");
    EXPECT_NEAR(animator.getCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-5f);
    // Holding the parameter does not restart the state it already plays.
    engine->frame(0.25f);
    EXPECT_NEAR(animator.getCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);

    // A transition from one state only, at the state's own speed.
    animator.setInteger("hurt", 1);
    engine->frame(0.25f);
    EXPECT_EQ(current(), "stagger");
    EXPECT_NEAR(animator.getCurrentAnimatorStateInfo(0).normalizedTime, 0.125f, 1e-5f);

    // A state with no clip still plays, with no length.
    animator.setInteger("state", 7);
    engine->frame(0.25f);
    const AnimatorStateInfo air = animator.getCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(air.isName("air"));
    EXPECT_EQ(air.length, 0);
    EXPECT_EQ(air.normalizedTime, 0);
}

TEST_F(AnimatorTest, ConditionModes) {
    struct Case {
        Mode mode;
        int threshold;
        int value;
        bool holds;
    };
    const Case cases[] = {
        {Mode::Equals, 3, 3, true},    {Mode::Equals, 3, 4, false}, {Mode::NotEqual, 3, 4, true},
        {Mode::NotEqual, 3, 3, false}, {Mode::Greater, 3, 4, true}, {Mode::Greater, 3, 3, false},
        {Mode::Less, 3, 2, true},      {Mode::Less, 3, 3, false},   {Mode::Less, 0, -1, true},
        {Mode::Greater, -1, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ((AnimatorCondition{c.mode, "p", c.threshold}.holds(c.value)), c.holds)
            << static_cast<int>(c.mode) << " " << c.threshold << " " << c.value;
}

TEST_F(AnimatorTest, PlayAtATimeAndZeroUpdate) {
    ASSERT_TRUE(animator.play("run", 0, 0.75f));
    EXPECT_EQ(current(), "run");
    EXPECT_FLOAT_EQ(animator.getCurrentAnimatorStateInfo(0).normalizedTime, 0.75f);
    // A zero update applies the transitions the parameters call for, and no time.
    animator.update(0);
    EXPECT_EQ(current(), "idle");
    EXPECT_EQ(animator.getCurrentAnimatorStateInfo(0).normalizedTime, 0);

    EXPECT_FALSE(animator.play("run", 1, 0.5f));
    EXPECT_FALSE(animator.play("swim", 0, 0.5f));
    EXPECT_EQ(current(), "idle");
    // A clip no state names still plays by its own name.
    ASSERT_TRUE(animator.play("run_clip", 0.5f));
    EXPECT_EQ(animator.getCurrentAnimatorStateInfo(0).length, 1);
}

TEST_F(AnimatorTest, DisabledAnimatorStandsStill) {
    animator.setInteger("state", 6);
    engine->frame(0.25f);
    animator.setEnabled(false);
    animator.setInteger("state", 17);
    engine->frame(0.25f);
    EXPECT_EQ(current(), "run");
    EXPECT_NEAR(animator.getCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-5f);
    animator.setEnabled(true);
    engine->frame(0.25f);
    EXPECT_EQ(current(), "idle");
}

TEST_F(AnimatorTest, EntryStateAndItsAbsence) {
    controller.transitions.clear();
    controller.defaultState = "run";
    engine->frame(0.1f);
    EXPECT_EQ(current(), "run");

    // A default state that does not exist, and a controller of clips only: nothing plays.
    Animator& second = make("second").addComponent<Animator>();
    AnimatorController broken;
    broken.states = {{"idle", "", 1}};
    broken.defaultState = "nowhere";
    second.runtimeAnimatorController = &broken;
    Animator& third = make("third").addComponent<Animator>();
    AnimatorController clipsOnly;
    clipsOnly.animationClips = {Ref<AnimationClip>(&runClip)};
    third.runtimeAnimatorController = &clipsOnly;
    engine->frame(0.1f);
    EXPECT_EQ(second.getCurrentAnimatorStateInfo(0).name, "");
    EXPECT_EQ(third.getCurrentAnimatorStateInfo(0).name, "");

    // A new controller starts at its own entry state.
    AnimatorController next;
    next.states = {{"swim", "", 1}};
    animator.runtimeAnimatorController = &next;
    engine->frame(0.1f);
    EXPECT_EQ(current(), "swim");
}

TEST_F(AnimatorTest, ValidateNamesEveryFault) {
    EXPECT_TRUE(controller.validate().empty());
    AnimatorController bad;
    bad.parameters = {{"state", 0}, {"state", 1}};
    bad.states = {{"idle", "missing_clip", 1}, {"idle", "", 1}};
    bad.defaultState = "nowhere";
    bad.transitions = {{"ghost", "run", {{Mode::Equals, "speed", 1}}}};
    const std::vector<std::string> expected = {
        "parameter \"state\" is declared twice",
        "state \"idle\" plays missing clip \"missing_clip\"",
        "state \"idle\" is declared twice",
        "default state \"nowhere\" does not exist",
        "transition ghost -> run: no state \"ghost\"",
        "transition ghost -> run: no state \"run\"",
        "transition ghost -> run: no parameter \"speed\"",
    };
    EXPECT_EQ(bad.validate(), expected);
}

} // namespace
