/*
 * Checks the data side of the Actions component: the field names it registers, its values on
 * construction, and tweens that are read from JSON or copied. The sample coin is parsed and built
 * by SceneReader, which turns references and message names into live links. The tests then run the
 * tween and count the messages that arrive, which shows whether those links lead to the intended
 * object.
 */
#include "TweenFixture.h"

#include "platform/assets/Instantiate.h"
#include "platform/assets/Json.h"
#include "platform/assets/Registry.h"
#include "platform/assets/SceneReader.h"

#include <string>

using namespace vx;
using Kind = Actions::enType;

namespace {

// Stands at the receiving end of the tween's completion event and counts the calls, so a test can
// tell which object was told and how often.
struct Arrivals : Component {
    int count = 0;
    void onArrived() { ++count; }
};

} // namespace

// Makes the component and its message known by name. The strings "Arrivals" and "onArrived" in the
// coin's JSON must match these, or the reader and the event cannot find them.
VX_COMPONENT(Arrivals) {
    t.message("onArrived", &Arrivals::onArrived);
}

namespace {

class ActionsDataTest : public test::EngineTest {
protected:
    // A coin that flies to its child "goal" and tells its own Arrivals at every end.
    GameObject& readCoin() {
        // The tween refers to "goal" although that child comes later in the text, so references
        // must be resolved after the whole object exists. The reference "." means the coin itself.
        // With _callbackOnce off, the configured listener survives the end of a run.
        const Json doc = Json::parse(R"({
            "name": "coin",
            "components": [
                {"type": "Arrivals"},
                {"type": "Actions", "kind": "MoveTo", "moveTo": {"ref": "goal"},
                 "duration": 0.5, "_callbackOnce": false,
                 "_action": [{"target": {"ref": "."}, "message": "onArrived"}]}
            ],
            "children": [{"name": "goal", "transform": {"position": [0, 3, 0]}}]
        })");
        return SceneReader(*engine, scene()).readObject(doc);
    }
};

TEST_F(ActionsDataTest, FieldsAreRegisteredInDeclaredOrder) {
    const TypeInfo* info = Registry::find("Actions");
    // Stops the test here when the type is missing, because the loop below dereferences the
    // pointer.
    ASSERT_NE(info, nullptr);
    std::vector<std::string> names;
    for (const FieldInfo* f : info->fields())
        names.push_back(f->name());
    // These are the names that scene data uses, so they must match letter for letter, unusual
    // spellings included. The first one, "kind", differs from its C++ member, which is called
    // type. A field added, renamed or moved in the registration has to be changed here too.
    const std::vector<std::string> expected = {"kind",
                                               "moveFrom",
                                               "moveTo",
                                               "lookAtTarget",
                                               "moveFromPosition",
                                               "moveToPosition",
                                               "useAnchorPosition",
                                               "useRigidBody",
                                               "moveFromOffset",
                                               "moveToOffset",
                                               "scaleFrom",
                                               "scaleTo",
                                               "rotateFromTarget",
                                               "rotateToTarget",
                                               "rotateFrom",
                                               "rotateTo",
                                               "colorFrom",
                                               "colorTo",
                                               "alphaFrom",
                                               "alphaTo",
                                               "center",
                                               "centerPositon",
                                               "axis",
                                               "angleFrom",
                                               "angleTo",
                                               "reverseLoopCount",
                                               "_action",
                                               "_runAfterLoad",
                                               "_callbackOnce",
                                               "repeat",
                                               "duration",
                                               "delay",
                                               "isWorldPositon",
                                               "sinOffset",
                                               "useRealTime",
                                               "runWhenEnable",
                                               "useEulerAngle",
                                               "useOriginalColor",
                                               "useSharedMaterial",
                                               "reverseLoopDelay",
                                               "dontAffactChildren"};
    EXPECT_EQ(names, expected);
    EXPECT_NE(Registry::find("DelayCallbackManager"), nullptr);
    EXPECT_NE(Registry::find("XActionMngr"), nullptr);
}

// Other tests rely on these values without setting them: one cycle of one second, no delay, and
// listeners dropped after use. A new component also has no cycle pending until something starts
// it.
TEST_F(ActionsDataTest, ConstructionValues) {
    Actions& a = make("fresh").addComponent<Actions>();
    EXPECT_EQ(a.type, Kind::Unknown);
    EXPECT_EQ(a.repeat, 1);
    EXPECT_FLOAT_EQ(a.duration, 1);
    EXPECT_FLOAT_EQ(a.delay, 0);
    EXPECT_TRUE(a._callbackOnce);
    EXPECT_FALSE(a._runAfterLoad);
    EXPECT_EQ(a.reverseLoopCount, 0);
    EXPECT_EQ(a.colorFrom, Color(0, 0, 0, 0));
    EXPECT_EQ(a.colorTo, Color(0, 0, 0, 0));
    EXPECT_EQ(a.pendingCycles(), 0);
}

TEST_F(ActionsDataTest, ConfiguredTweenRunsAndCallsItsListenerAtEveryEnd) {
    GameObject& coin = readCoin();
    auto* tween = coin.getComponent<Actions>();
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->type, Kind::MoveTo);
    EXPECT_EQ(tween->moveTo.get(), coin.transform().find("goal"));
    auto* arrivals = coin.getComponent<Arrivals>();
    for (int run = 1; run <= 2; ++run) {
        tween->runAction();
        // The duration of 0.5 seconds takes 30 frames at 60 per second; the extra one absorbs
        // rounding.
        engine->runFrames(31);
        // The count grows with each run since the listener is kept. If it were dropped after the
        // first end, the second pass would still read 1.
        EXPECT_EQ(arrivals->count, run);
    }
}

TEST_F(ActionsDataTest, CopyRetargetsConfiguredListenersAndLeavesCodeListeners) {
    GameObject& original = readCoin();
    int codeCalls = 0;
    // Added from code and therefore not part of the component's data. The copy must start without
    // it, while the listener configured in JSON comes along.
    original.getComponent<Actions>()->_action.addListener([&](Actions&) { ++codeCalls; });
    GameObject* copy = instantiate(original);
    ASSERT_NE(copy, nullptr);
    auto* tween = copy->getComponent<Actions>();
    EXPECT_EQ(tween->_action.codeListenerCount(), 0u);
    // A reference that points inside the copied tree must lead to the copy's own child; one still
    // aimed at the original would make the copy fly to the wrong object's goal.
    EXPECT_EQ(tween->moveTo.get(), copy->transform().find("goal"));
    // Switches on the dropping of listeners, which must not stop the configured one from being
    // called at the end of this single run.
    tween->_callbackOnce = true;
    tween->runAction();
    engine->runFrames(31);
    EXPECT_EQ(copy->getComponent<Arrivals>()->count, 1);
    // The message went to the copy alone, so the listener's target "." was moved to the copy as
    // well.
    EXPECT_EQ(original.getComponent<Arrivals>()->count, 0);
    EXPECT_EQ(codeCalls, 0);
}

} // namespace
