/*
 * Writes animation clips and animator controllers as JSON into a temporary asset root and loads
 * them through Resources. One test follows a controller from its file, through a scene that names
 * it, into a running Animator. The other loads faulty files and expects null and a log entry about
 * the fault. The fixture's constructor writes its files and sets the root before a test body loads
 * from it.
 */
#include "EngineFixture.h"

#include "platform/animation/Animator.h"
#include "platform/assets/Json.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneReader.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace vx;

namespace {

class AnimationLoadersTest : public test::EngineTest {
protected:
    AnimationLoadersTest() : res(Resources::of(*engine)) {
        // The process id keeps test processes that run side by side out of each other's files.
        // Tests within one process share the path, and the destructor empties it between them.
        dir = std::filesystem::temp_directory_path() / ("vx_anim_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "anims");
        write("anims/idle.json", R"({"type": "animation_clip", "length": 1.5})");
        // The clip list mixes two forms, a path to a clip file and a clip written in place. The
        // first transition leaves out both "from" and "mode", whose defaults are checked below.
        write("anims/hero.json", R"({"type": "animator_controller",
            "clips": ["anims/idle", {"name": "run", "length": 0.8}],
            "parameters": [{"name": "state", "default": 17}],
            "states": [{"name": "idle", "motion": "idle"},
                       {"name": "run", "motion": "run", "speed": 2}],
            "defaultState": "idle",
            "transitions": [
                {"to": "run", "conditions": [{"parameter": "state", "threshold": 6}]},
                {"from": "run", "to": "idle",
                 "conditions": [{"parameter": "state", "mode": "NotEqual", "threshold": 6}]}]})");
        res.setRoot(dir);
    }
    ~AnimationLoadersTest() override { std::filesystem::remove_all(dir); }
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(dir / rel) << text;
    }

    Resources& res;
    std::filesystem::path dir;
};

TEST_F(AnimationLoadersTest, ControllerFileDrivesAnAnimatorFromSceneData) {
    auto* c = res.load<AnimatorController>("anims/hero");
    ASSERT_NE(c, nullptr);
    // The controller holds the very clip that Resources hands out for this path, so both calls
    // yield the same pointer.
    EXPECT_EQ(c->findClip("idle"), res.load<AnimationClip>("anims/idle"));
    ASSERT_NE(c->findClip("run"), nullptr);
    EXPECT_FLOAT_EQ(c->findClip("run")->length, 0.8f);
    ASSERT_EQ(c->transitions.size(), 2u);
    EXPECT_EQ(c->transitions[0].from, "");
    EXPECT_EQ(c->transitions[0].conditions[0].mode, AnimatorConditionMode::Equals);

    SceneReader(*engine, scene())
        .readScene(Json::parse(R"({"type": "scene", "name": "s", "objects": [
            {"name": "hero", "components": [{"type": "Animator", "speed": 0.5,
              "runtimeAnimatorController": {"asset": "anims/hero"}}]}]})"));
    Animator* a = scene().find("hero")->getComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->runtimeAnimatorController.get(), c);
    engine->frame(0.1f);
    EXPECT_EQ(a->getCurrentAnimatorStateInfo(0).name, "idle");
    // The value takes effect in the next frame, which switches to run and plays its full 0.2 s
    // there, none of it in idle.
    a->setInteger("state", 6);
    engine->frame(0.2f);
    // Half the animator's speed, twice the state's: 0.2 s into a 0.8 s clip.
    const AnimatorStateInfo run = a->getCurrentAnimatorStateInfo(0);
    EXPECT_EQ(run.name, "run");
    EXPECT_NEAR(run.normalizedTime, 0.25f, 1e-5f);
    // 17 differs from 6, so the NotEqual transition leads from run back to idle, while the one to
    // run no longer holds.
    a->setInteger("state", 17);
    engine->frame(0.1f);
    EXPECT_EQ(a->getCurrentAnimatorStateInfo(0).name, "idle");
}

TEST_F(AnimationLoadersTest, FaultyFilesAreRefusedWithOneLineNamingTheFault) {
    struct Case {
        const char* file;
        const char* text;
        const char* fault;
    };
    const Case cases[] = {
        {"unknown_key", R"({"type": "animator_controller", "layers": []})",
         "unknown key \"layers\""},
        {"missing_clip", R"({"type": "animator_controller", "clips": ["anims/none"]})",
         "no clip at \"anims/none\""},
        {"bad_mode", R"({"type": "animator_controller", "parameters": [{"name": "p"}],
            "states": [{"name": "a"}], "transitions": [{"to": "a",
            "conditions": [{"parameter": "p", "mode": "equals"}]}]})",
         "mode \"equals\" is none of"},
        {"bad_threshold", R"({"type": "animator_controller", "parameters": [{"name": "p"}],
            "states": [{"name": "a"}], "transitions": [{"to": "a",
            "conditions": [{"parameter": "p", "threshold": 1.5}]}]})",
         "\"threshold\" is not an integer"},
        {"dangling", R"({"type": "animator_controller", "states": [{"name": "a"}],
            "transitions": [{"from": "a", "to": "b"}]})",
         "transition a -> b: no state \"b\""},
        {"unnamed_state", R"({"type": "animator_controller", "states": [{"motion": "x"}]})",
         "\"name\" is missing"},
        {"negative_clip", R"({"type": "animation_clip", "length": -1})", "\"length\" is negative"},
    };
    for (const Case& c : cases) {
        write(std::string("anims/") + c.file + ".json", c.text);
        // A new capture for each case, so the counts of 1 below cover this load alone.
        LogCapture log;
        EXPECT_EQ(res.load<Asset>(std::string("anims/") + c.file), nullptr) << c.file;
        EXPECT_EQ(log.count(c.fault), 1) << c.file;
        // The file must be named as well, so that the report tells where the fault lies.
        EXPECT_EQ(log.count(std::string("anims/") + c.file + ".json"), 1) << c.file;
    }
}

} // namespace
