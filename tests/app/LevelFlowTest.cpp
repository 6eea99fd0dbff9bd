/*
 * Runs the game headless, from a script or with the built-in player, and checks what the run
 * leaves in its data folder: the JSON dump of named snapshots and the event log. Each full run
 * starts from an emptied folder, because saved progress would change the outcome. Repeated runs
 * are compared as whole dump texts, so any nondeterminism shows as a difference.
 */
#include "app/HeadlessRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Per process, so parallel runs of the suite never share a data folder.
fs::path tempDir(const std::string& name) {
    return fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A headless run from an empty data folder; returns the dump's text.
std::string run(const fs::path& dir, const std::string& script, double seconds,
                bool autoplay = false) {
    // Clears saved progress and old dumps, so everything read afterwards belongs to this run.
    // Callers must take what they need from the folder before calling again.
    fs::remove_all(dir);
    vx::app::RunOptions o;
    o.headless = true;
    o.quiet = true;
    o.dataDir = dir.string();
    o.assetsDir = std::string(VX_SOURCE_DIR) + "/assets";
    o.scriptPath = script;
    o.seconds = seconds;
    o.autoplay = autoplay;
    o.dumpPath = (dir / "dump.json").string();
    // EXPECT rather than ASSERT, since gtest's fatal assertions can't be used in a function that
    // returns a value. After a failure the slurp may yield an empty string, which json::parse then
    // rejects.
    EXPECT_EQ(vx::app::runHeadless(o), 0);
    return slurp(dir / "dump.json");
}

// Returns the first snapshot with that name, or null. The pointer refers into dump, so dump must
// outlive it.
const json* snapshot(const json& dump, const std::string& name) {
    for (const json& s : dump)
        if (s["name"] == name) return &s;
    return nullptr;
}

TEST(LevelFlowTest, ScriptedClicksPlayALevelThroughAndStartTheNext) {
    fs::path dir = tempDir("vx-level-flow");
    std::string text = run(dir, std::string(VX_SOURCE_DIR) + "/docs/examples/level-flow.json", 13);
    json dump = json::parse(text);

    const json* coins = snapshot(dump, "coins-set");
    ASSERT_TRUE(coins);
    EXPECT_EQ((*coins)["prefs"]["coins"], 20000);
    EXPECT_EQ((*coins)["game"]["mode"], 2);
    EXPECT_FALSE((*coins)["game"]["panels"]["loading"]);

    // 20 bees bought, then the settings panel's restart rebuilt them and kept the coins.
    const json* restarted = snapshot(dump, "restarted");
    ASSERT_TRUE(restarted);
    EXPECT_EQ((*restarted)["game"]["bees"], 21);
    // The twenty purchases cost 2, 3, ... 21 coins, an arithmetic series: (2 + 21) * 20 / 2 = 230,
    // leaving 19770.
    EXPECT_EQ((*restarted)["prefs"]["coins"], 20000 - (2 + 21) * 20 / 2);

    const json* won = snapshot(dump, "won");
    ASSERT_TRUE(won);
    EXPECT_EQ((*won)["game"]["mode"], -3);
    EXPECT_EQ((*won)["game"]["bees"], 150);
    EXPECT_TRUE((*won)["game"]["panels"]["success"]);
    // Levels count from zero here, while the label shown to the player counts from one: level 1
    // reads "Level 2" below.
    EXPECT_EQ((*won)["prefs"]["current_level"], 1);
    // Winning wipes the upgrades and the coins, so the next level begins with one bee, one flower
    // and one open hole.
    for (const char* key : {"bee_level", "flower_level", "hive_level", "coins", "level_first_run"})
        EXPECT_EQ((*won)["prefs"][key], 0) << key;

    const json* next = snapshot(dump, "next-level");
    ASSERT_TRUE(next);
    EXPECT_EQ((*next)["game"]["level"], 1);
    EXPECT_EQ((*next)["game"]["level_label"], "Level 2");
    EXPECT_EQ((*next)["game"]["bees"], 1);
    EXPECT_EQ((*next)["game"]["flowers"], 1);
    EXPECT_EQ((*next)["game"]["holes_open"], 1);
    // Level 1 is built from the second template: its hive has five rows of six holes.
    EXPECT_EQ((*next)["game"]["holes"], 30);

    std::vector<std::string> events;
    std::ifstream log(dir / "events.jsonl");
    for (std::string line; std::getline(log, line);) {
        json e = json::parse(line);
        // Events without a level are skipped; the rest become strings such as "level_started 0",
        // which lets one comparison check both content and order.
        if (e.contains("level"))
            events.push_back(e["event"].get<std::string>() + " " +
                             std::to_string(e["level"].get<int>()));
    }
    // The second "level_started 0" goes with the restart; the autoplay run below logs that event
    // just once.
    EXPECT_EQ(events, (std::vector<std::string>{"level_started 0", "level_started 0",
                                                "level_completed 0", "level_started 1"}));

    // Same seed, same script, same frame time: the same bytes.
    EXPECT_EQ(run(dir, std::string(VX_SOURCE_DIR) + "/docs/examples/level-flow.json", 13), text);
    fs::remove_all(dir);
}

TEST(LevelFlowTest, BadScriptsExitWithStatusTwo) {
    fs::path dir = tempDir("vx-bad-script");
    fs::create_directories(dir);
    // The comma after 1 is missing on purpose, making the file malformed JSON. The second half of
    // the test covers a script path that doesn't exist.
    std::ofstream(dir / "bad.json") << "{\"actions\": [\n {\"at\": 1 \"click\": \"x\"}]}";
    vx::app::RunOptions o;
    o.quiet = true;
    o.dataDir = dir.string();
    o.scriptPath = (dir / "bad.json").string();
    EXPECT_EQ(vx::app::runHeadless(o), 2);
    o.scriptPath = (dir / "missing.json").string();
    EXPECT_EQ(vx::app::runHeadless(o), 2);
    fs::remove_all(dir);
}

} // namespace

namespace {

// The built-in player wins the first level through the UI alone and starts the second; the
// honey simulation's thread count does not change a byte of the run.
TEST(AutoplayTest, WinsTheFirstLevelTheSameWayOnAnyThreadCount) {
    fs::path dir = tempDir("vx-autoplay");
    std::string dumps[2];
    for (int i = 0; i < 2; ++i) {
        // The second pass must not pick up the level reached by the first, or the two dumps would
        // differ for a reason unrelated to threads.
        fs::remove_all(dir);
        vx::app::RunOptions o;
        o.quiet = true;
        o.autoplay = true;
        o.randomSeed = 1;
        o.dataDir = dir.string();
        o.assetsDir = std::string(VX_SOURCE_DIR) + "/assets";
        o.seconds = 1600;
        o.fluidThreads = i == 0 ? 1 : 3;
        o.dumpPath = (dir / "dump.json").string();
        ASSERT_EQ(vx::app::runHeadless(o), 0);
        dumps[i] = slurp(dir / "dump.json");
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    // back() is the last snapshot in the dump, the state at the end of the run. It is copied
    // because the parsed document is a temporary.
    json end = json::parse(dumps[0]).back();
    EXPECT_EQ(end["game"]["level"], 1);
    EXPECT_EQ(end["prefs"]["current_level"], 1);
    std::vector<std::string> events;
    // The folder was cleared between passes, so this log comes from the second one, with three
    // fluid threads.
    std::ifstream log(dir / "events.jsonl");
    for (std::string line; std::getline(log, line);) {
        json e = json::parse(line);
        if (e.contains("level"))
            events.push_back(e["event"].get<std::string>() + " " +
                             std::to_string(e["level"].get<int>()));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"level_started 0", "level_completed 0",
                                                "level_started 1"}));
    fs::remove_all(dir);
}

} // namespace
