/*
 * Runs the scene tool's commands on a scene file on disk and checks the file it leaves behind.
 * Each test starts from a fresh copy of the rope scene; after a successful command, load() reads
 * the result into a new engine, so the assertions see what was really saved rather than the tool's
 * memory. The failure cases instead compare the file's text with what was written before the
 * command.
 */
#include "EngineFixture.h"

#include "app/SceneTool.h"
#include "platform/assets/Json.h"
#include "platform/assets/SceneReader.h"
#include "platform/core/GameObject.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vx;
namespace fs = std::filesystem;

namespace {

// A rope from "start" (0, 0, 0) to "end" (10, 0, 0) with links of length 2, and a "pin" that
// ties start to end at (5, 1, 0).
const char* const ropeScene = R"({
  "type": "scene",
  "name": "rope_test",
  "objects": [
    {"name": "start", "components": [{"type": "Rigidbody", "isKinematic": true}],
     "children": [{"name": "2", "transform": {"position": [0.25, 0, 0]}}]},
    {"name": "end", "transform": {"position": [10, 0, 0]},
     "components": [{"type": "Rigidbody"}],
     "children": [{"name": "1", "transform": {"position": [-0.25, 0, 0]}}]},
    {"name": "rope", "children": [
      {"name": "chain",
       "components": [{"type": "ChainMaker", "start": {"ref": "start"}, "end": {"ref": "end"}}],
       "children": [
         {"name": "template",
          "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.2}],
          "children": [{"name": "1", "transform": {"position": [-1, 0, 0]}},
                       {"name": "2", "transform": {"position": [1, 0, 0]}}]}]}]},
    {"name": "pin", "transform": {"position": [5, 1, 0]},
     "components": [{"type": "ChainJoint", "r1": {"ref": "start"}, "r2": {"ref": "end"}}]}
  ]
})";

class SceneToolTest : public test::EngineTest {
protected:
    void SetUp() override {
        // The process id keeps test processes running in parallel out of each other's folder.
        dir = fs::temp_directory_path() / ("vx_scene_tool_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        file = (dir / "rope.json").string();
        write(file, ropeScene);
    }
    void TearDown() override {
        fs::remove_all(dir);
        EngineTest::TearDown();
    }
    static void write(const std::string& path, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed by the end of the
        // statement, before the tool opens it. Binary mode keeps the bytes exact for later
        // comparison.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The file as the game would load it.
    void load() {
        // Replaces the previous engine, so object and component pointers obtained before this call
        // must not be used afterwards.
        engine = std::make_unique<Engine>();
        SceneReader(*engine, engine->scene()).readScene(Json::parse(read(file)));
    }
    // Null when either the object or its Rigidbody is missing. The lookup includes inactive
    // objects, so a result says nothing about whether the object is active.
    Rigidbody* body(const char* path) const {
        GameObject* go = engine->scene().findIncludingInactive(path);
        return go ? go->getComponent<Rigidbody>() : nullptr;
    }
    std::vector<ConfigurableJoint*> joints(const char* path) const {
        GameObject* go = engine->scene().findIncludingInactive(path);
        return go ? go->getComponents<ConfigurableJoint>() : std::vector<ConfigurableJoint*>{};
    }

    fs::path dir;
    std::string file;
};

// The template's end markers sit at x -1 and 1, so a link is 2 long and the distance of 10 takes
// five links, at x = 0, 2, 4, 6 and 8. Each link holds one joint to the body before it, the first
// to "start", and "end" holds the joint that closes the chain.
TEST_F(SceneToolTest, CreateChainIsSavedWithEveryJointOnItsOwnNeighbour) {
    ASSERT_EQ(app::runSceneTool(file, "rope/chain", "Create Chain"), 0);
    load();
    const Rigidbody* previous = body("start");
    for (int i = 0; i < 5; ++i) {
        const std::string path = "rope/chain/item_" + std::to_string(i);
        SCOPED_TRACE(path);
        const Rigidbody* link = body(path.c_str());
        // Fatal on purpose: the lines below dereference link.
        ASSERT_NE(link, nullptr);
        EXPECT_NEAR(link->transform().position().x, 2.0f * i, 1e-4f);
        const auto js = joints(path.c_str());
        ASSERT_EQ(js.size(), 1u);
        EXPECT_EQ(js[0]->connectedBody(), previous);
        EXPECT_EQ(js[0]->xMotion(), JointMotion::Locked);
        EXPECT_FALSE(js[0]->autoConfigureConnectedAnchor());
        previous = link;
    }
    // A sixth link would mean the length was divided wrongly.
    EXPECT_EQ(engine->scene().findIncludingInactive("rope/chain/item_5"), nullptr);
    ASSERT_EQ(joints("end").size(), 1u);
    EXPECT_EQ(joints("end")[0]->connectedBody(), previous);
    // The template stays in the saved scene but inactive.
    EXPECT_FALSE(engine->scene().findIncludingInactive("rope/chain/template")->activeSelf());
}

TEST_F(SceneToolTest, CreateJointsTwiceLeavesOneJointBetweenThePair) {
    ASSERT_EQ(app::runSceneTool(file, "pin", "Create Joints"), 0);
    // The second run reads the file the first one saved, so it meets an existing joint between the
    // pair.
    ASSERT_EQ(app::runSceneTool(file, "pin", "Create Joints"), 0);
    load();
    const auto js = joints("start");
    ASSERT_EQ(js.size(), 1u);
    EXPECT_EQ(js[0]->connectedBody(), body("end"));
    // Both anchors are the pin's point (5, 1, 0) seen from each body: start is at the origin,
    // giving (5, 1, 0), and end is at x = 10, giving 5 - 10 = -5.
    EXPECT_TRUE(js[0]->anchorPoint() == Vector3(5, 1, 0));
    EXPECT_TRUE(js[0]->connectedAnchor() == Vector3(-5, 1, 0));
    // The joint lives on the first body alone; one on each would tie the pair twice.
    EXPECT_TRUE(joints("end").empty());
}

TEST_F(SceneToolTest, AFaultLeavesTheFileAsItWas) {
    struct Case {
        const char* what;
        const char* contents; // null: no file at all
        const char* object;
        const char* command;
    } cases[] = {
        {"no such file", nullptr, "pin", "Create Joints"},
        {"not JSON", "{\"objects\": [", "pin", "Create Joints"},
        {"not a scene", "{\"name\": \"x\", \"components\": []}", "x", "Create Joints"},
        {"an unknown component",
         R"({"objects": [{"name": "x", "components": [{"type": "Nope"}]}]})", "x", "Create Joints"},
        {"no such object", ropeScene, "rope/nothing", "Create Chain"},
        {"a command no component of it offers", ropeScene, "pin", "Create Chain"},
        {"an unknown command", ropeScene, "rope/chain", "Delete Everything"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what SetUp or the previous case left, so a case with null contents really has no
        // file.
        fs::remove(file);
        if (c.contents) write(file, c.contents);
        testing::internal::CaptureStderr();
        EXPECT_EQ(app::runSceneTool(file, c.object, c.command), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        // rfind with start position 0 can match only at the beginning, so this checks that the
        // message starts with the prefix.
        EXPECT_EQ(err.rfind("vexlorn: ", 0), 0u) << err;
        if (c.contents)
            EXPECT_EQ(read(file), c.contents);
        else
            EXPECT_FALSE(fs::exists(file));
    }
}

} // namespace
