/*
 * Checks the Utils helpers for shuffling, list copies, time stamps, paths, file sizes, animator
 * queries and calls to an Android activity. The shuffle tests seed the engine's generator and
 * compare the resulting order or the generator state, so they depend on the number and order of
 * draws. Tests of plain text and files run without an engine, while the others use the fixture's
 * engine and adjust its services before calling the helper. A fake bridge stands in for the
 * Android side and records what reaches it.
 */
#include "EngineFixture.h"

#include "platform/animation/Animator.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "util/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>

using namespace vx;

namespace {

class UtilsPlatformTest : public test::EngineTest {
protected:
    // Seeds the generator the shuffles draw from. Draws advance its state, so runs that are to be
    // compared each need a fresh call.
    void startGenerator(uint32_t s) { engine->random().initState(s); }
};

std::vector<int> iota(int n) {
    std::vector<int> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

// Sorts its own copy and compares it with 0 to n - 1, so a repeated, missing or out-of-range index
// fails.
bool isPermutation(std::vector<int> v, int n) {
    std::sort(v.begin(), v.end());
    return v == iota(n);
}

// Stored sequences depend on the exact draws: one draw in [0, n) per position, first to last,
// each swapping that position with the drawn one (not Fisher-Yates).
TEST_F(UtilsPlatformTest, ShufflePassDrawsOncePerPositionInOrder) {
    startGenerator(77);
    std::vector<int> got = Utils::randomList(iota(7));
    startGenerator(77);
    Random& r = engine->random();
    // Replays the pass by hand from the same seed. The upper bound stays 7 at each position;
    // shrinking it along the way would give another order.
    std::vector<int> want = iota(7);
    for (int i = 0; i < 7; ++i)
        std::swap(want[size_t(i)], want[size_t(r.range(0, 7))]);
    EXPECT_EQ(got, want);
    EXPECT_EQ(engine->random().state(), r.state());
    // The same seed gives the same order every time.
    startGenerator(77);
    EXPECT_EQ(Utils::randomList(iota(7)), got);
}

TEST_F(UtilsPlatformTest, RandomIndexArrayRunsSixPasses) {
    startGenerator(5);
    EXPECT_EQ(Utils::RandomIndexArray(1), std::vector<int>{0});
    Random after = engine->random();
    // One element needs one draw per pass, so six passes must leave the generator where these six
    // calls do. The resulting list is {0} after any number of passes and could not show the count.
    Random expected(5);
    for (int i = 0; i < 6; ++i)
        expected.range(0, 1);
    EXPECT_EQ(after.state(), expected.state());

    // A zero or negative count has to leave the generator untouched, or later results from the
    // same seed would shift.
    Random::State before = engine->random().state();
    EXPECT_TRUE(Utils::RandomIndexArray(0).empty());
    EXPECT_TRUE(Utils::RandomIndexArray(-3).empty());
    EXPECT_EQ(engine->random().state(), before);

    std::vector<int> ten = Utils::RandomIndexArray(10);
    EXPECT_TRUE(isPermutation(ten, 10));
    // A shuffle can by chance return the starting order. The fixed seed makes this outcome
    // repeatable, but a change in the draws made earlier in the test changes the list being
    // checked.
    EXPECT_NE(ten, iota(10));
}

TEST_F(UtilsPlatformTest, RandomListShufflesEachCopyOnItsOwn) {
    startGenerator(9);
    const std::vector<int> input{10, 20, 30};
    // The second argument counts copies. Each is shuffled by itself and then joined on, so both
    // halves must hold 10, 20 and 30 once; one shuffle over all six could give a half such as 10,
    // 10, 30.
    std::vector<int> six = Utils::randomList(input, 2);
    ASSERT_EQ(six.size(), 6u);
    for (auto half : {std::vector<int>(six.begin(), six.begin() + 3),
                      std::vector<int>(six.begin() + 3, six.end())}) {
        std::sort(half.begin(), half.end());
        // The input is already ascending, so it can be compared with the sorted half directly.
        EXPECT_EQ(half, input);
    }
    EXPECT_EQ(input, (std::vector<int>{10, 20, 30}));
    EXPECT_TRUE(Utils::randomList(input, 0).empty());
    EXPECT_TRUE(Utils::randomList(input, -1).empty());
}

TEST_F(UtilsPlatformTest, RandomArrayPassesOverOneCopy) {
    const std::array<std::string, 4> input{"a", "b", "c", "d"};
    // Here the second argument counts passes over a single list, not copies: 0 returns the
    // elements in their given order, and 2 still returns four of them.
    EXPECT_EQ(Utils::randomArray(input, 0), (std::vector<std::string>{"a", "b", "c", "d"}));
    startGenerator(3);
    std::vector<std::string> two = Utils::randomArray(input, 2);
    // Two passes over one list are two randomList passes applied in a row.
    startGenerator(3);
    // Seeded once for both calls: the first uses draws 1 to 4 and the second goes on with draws 5
    // to 8, as the second pass of the run above did.
    std::vector<std::string> once = Utils::randomArray(input, 1);
    std::vector<std::string> twice = Utils::randomArray(once, 1);
    EXPECT_EQ(two, twice);
    EXPECT_EQ(two.size(), 4u);
}

TEST_F(UtilsPlatformTest, ShufflesNeedARunningEngine) {
    // The shuffle draws from the running engine's generator, so once the engine is gone it has to
    // throw instead of falling back on another source.
    engine.reset();
    EXPECT_THROW(Utils::randomList(iota(3)), std::logic_error);
}

TEST_F(UtilsPlatformTest, CopyAndSortLeaveTheInputAlone) {
    const std::vector<int> input{3, 1, 2};
    EXPECT_EQ(Utils::copyList(input), input);
    // The comparison may be a less-than that returns bool, as here, or one that returns a signed
    // number, as below.
    EXPECT_EQ(Utils::sortList(input, [](int a, int b) { return a < b; }),
              (std::vector<int>{1, 2, 3}));
    // A three-way comparison, as a number: descending here.
    EXPECT_EQ(Utils::sortList(input, [](int a, int b) { return b - a; }),
              (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(input, (std::vector<int>{3, 1, 2}));
}

TEST_F(UtilsPlatformTest, TimeStampsInSecondsAndMillisecondsAgree) {
    int64_t s = Utils::GetTimeStamp(true);
    int64_t ms = Utils::GetTimeStamp(false);
    int64_t s2 = Utils::GetTimeStamp();
    EXPECT_GT(s, 1'700'000'000);
    // Whole seconds drop up to 999 ms, and a little time passes between the two readings. With s =
    // 1700000001 and ms = 1700000001999 the difference is 999, and the limit leaves about half a
    // second more for a slow run.
    EXPECT_LE(std::abs(ms - s * 1000), 1500);
    EXPECT_LE(s2 - s, 1);
}

TEST(UtilsPathTest, TextOperationsOnPaths) {
    struct Case {
        const char* in;
        const char* ext;
        const char* back;
    };
    // These are plain text cuts that ignore path structure. The extension is whatever follows the
    // last dot, even across a slash, so dir.v2/file gives v2/file. The parent is cut at the last
    // slash, and a backslash counts only where there is no slash: a/b\c gives a, while a\b\c.txt
    // gives a\b. With neither, the text comes back whole.
    const Case cases[] = {
        {"http://x.org/a/b.png", "png", "http://x.org/a"},
        {"dir.v2/file", "v2/file", "dir.v2"},
        {"/root", "", ""},
        {"a/b\\c", "", "a"},
        {"a\\b\\c.txt", "txt", "a\\b"},
        {"name", "", "name"},
        {"", "", ""},
        {"trail.", "", "trail."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::findExtNameFromUrl(c.in), c.ext) << c.in;
        EXPECT_EQ(Utils::backDir(c.in), c.back) << c.in;
        EXPECT_EQ(Utils::findNameFromUrl(c.in), "") << c.in;
    }
}

TEST_F(UtilsPlatformTest, DocumentPathsSitBesideTheAssetFolder) {
    // The trailing slash must not count as a level of its own, or Documents would end up inside
    // assets.
    Resources::of(*engine).setRoot("/opt/game/assets/");
    EXPECT_EQ(Utils::documentFilePath(), "/opt/game/Documents");
    // A number of -1 gives the same folder as no argument, while 3 adds a doc_3 level below it.
    EXPECT_EQ(Utils::documentFilePath(-1), "/opt/game/Documents");
    EXPECT_EQ(Utils::documentFilePath(3), "/opt/game/Documents/doc_3");
}

TEST(UtilsFileTest, FileSizeOfFilesOnly) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vx-filesize-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // Each stream is a temporary that closes at the end of its statement, so the bytes are in
        // the file before its size is read.
        std::ofstream(dir / "five.bin", std::ios::binary) << "12345";
        std::ofstream(dir / "empty.bin", std::ios::binary);
    }
    EXPECT_EQ(Utils::getFileSize((dir / "five.bin").string()), 5);
    // An empty file, a missing one, a folder and an empty path all give 0, so the result alone
    // cannot tell them apart.
    EXPECT_EQ(Utils::getFileSize((dir / "empty.bin").string()), 0);
    EXPECT_EQ(Utils::getFileSize((dir / "missing.bin").string()), 0);
    EXPECT_EQ(Utils::getFileSize(dir.string()), 0);
    EXPECT_EQ(Utils::getFileSize(""), 0);
    std::filesystem::remove_all(dir);
}

class UtilsAnimatorTest : public UtilsPlatformTest {
protected:
    UtilsAnimatorTest() {
        // The empty second entry makes a search for idle step over a missing clip, and the two
        // clips of that name show which one wins.
        controller.animationClips = {Ref<AnimationClip>(&run), Ref<AnimationClip>(),
                                     Ref<AnimationClip>(&idle), Ref<AnimationClip>(&idle2)};
        animator.runtimeAnimatorController = &controller;
    }
    AnimationClip run{"run", 4};
    AnimationClip idle{"idle", 1.5f};
    AnimationClip idle2{"idle", 9};
    AnimatorController controller;
    // Initialised after the clips and the controller but before the constructor body, which
    // assigns the controller to it.
    Animator& animator = make("hero").addComponent<Animator>();
};

TEST_F(UtilsAnimatorTest, ClipLengthOfTheFirstClipWithTheName) {
    EXPECT_EQ(Utils::getAnimationClipLength(&animator, "run"), 4);
    EXPECT_EQ(Utils::getAnimationClipLength(&animator, "idle"), 1.5f);
    // Names match by case. No match, a null animator and a missing controller all give a length of
    // 0.
    EXPECT_EQ(Utils::getAnimationClipLength(&animator, "Run"), 0);
    EXPECT_EQ(Utils::getAnimationClipLength(&animator, ""), 0);
    EXPECT_EQ(Utils::getAnimationClipLength(nullptr, "run"), 0);
    animator.runtimeAnimatorController = nullptr;
    EXPECT_EQ(Utils::getAnimationClipLength(&animator, "run"), 0);
}

TEST_F(UtilsAnimatorTest, CurrentTimeWithinTheLoop) {
    EXPECT_EQ(Utils::getCurrentAnimationTime(&animator), 0);
    EXPECT_EQ(Utils::getCurrentAnimationTime(nullptr), 0);
    // The start is counted in clip lengths: 2.25 is two full loops and a quarter of the next, and
    // 0.25 x 4 s gives the 1 s expected below.
    ASSERT_TRUE(animator.play("run", 2.25f));
    EXPECT_FLOAT_EQ(Utils::getCurrentAnimationTime(&animator), 1);
    // Playing advances the state by the frame time: 0.5 s later, 1.5 s into the loop.
    engine->runSeconds(0.5);
    EXPECT_NEAR(Utils::getCurrentAnimationTime(&animator), 1.5f, 0.02f);
    ASSERT_TRUE(animator.play("run", -0.25f));
    // A negative start keeps its sign: -0.25 x 4 s is -1 and does not wrap round to 3.
    EXPECT_FLOAT_EQ(Utils::getCurrentAnimationTime(&animator), -1);
    EXPECT_FALSE(animator.play("jump"));
    // The failed play leaves the earlier state in place. Asking for a layer the animator lacks
    // gives an info of length 0.
    EXPECT_EQ(animator.getCurrentAnimatorStateInfo(0).name, "run");
    EXPECT_EQ(animator.getCurrentAnimatorStateInfo(1).length, 0);
}

// A device-like bridge: one activity, a package of version 42, and a record of the calls.
class FakeBridge : public AndroidBridge {
public:
    // The id 7 is what hasCurrentActivity and packageVersionCode look for, so a handle from
    // elsewhere would read as no activity.
    ClassHandle openPlayerClass() override {
        ++opens;
        return {7};
    }
    bool hasCurrentActivity(ClassHandle h) override { return h.id == 7 && activity; }
    // Records the call without looking at activity, so a call made while there is none would show
    // up in the record.
    bool callOnCurrentActivity(ClassHandle, std::string_view name,
                               const std::vector<Value>& args) override {
        calls.emplace_back(name);
        lastArgs = args;
        return true;
    }
    std::optional<int> packageVersionCode(ClassHandle h) override {
        return h.id == 7 && activity ? std::optional<int>(42) : std::nullopt;
    }
    bool activity = true;
    int opens = 0;
    std::vector<std::string> calls;
    std::vector<Value> lastArgs;
};

TEST_F(UtilsPlatformTest, DesktopHasNoActivityAndNoVersion) {
    Utils::callMainActivityJavaFunction("vibrate", {int32_t(3)});
    EXPECT_EQ(Utils::GetAppVersionCode(), 0);
}

TEST_F(UtilsPlatformTest, ActivityCallsAndVersionGoThroughTheBridge) {
    // The engine takes ownership of the fake; the reference stays usable for as long as the engine
    // keeps the service.
    auto& bridge = engine->addService<AndroidBridge>(std::make_unique<FakeBridge>());
    auto& fake = static_cast<FakeBridge&>(bridge);
    Utils::callMainActivityJavaFunction("share", {std::string("hi"), 2.5});
    Utils::callMainActivityJavaFunction("rate", {});
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"share", "rate"}));
    // The class handle is kept after the first call.
    EXPECT_LE(fake.opens, 1);
    int opensBefore = fake.opens;
    EXPECT_EQ(Utils::GetAppVersionCode(), 42);
    EXPECT_EQ(Utils::GetAppVersionCode(), 42);
    // Version lookups open the player class each time, so two of them add two to the count.
    EXPECT_EQ(fake.opens, opensBefore + 2);
    fake.activity = false;
    Utils::callMainActivityJavaFunction("late", {});
    // The record has not grown, so the helper asked for an activity before making the call.
    EXPECT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(Utils::GetAppVersionCode(), 0);
}

} // namespace
