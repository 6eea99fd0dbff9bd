/*
 * Checks the random index sequences and the island choice of GlobalData. A registered key deals
 * out its indices in shuffled cycles, and the index last dealt is kept in the prefs store under
 * the same key, with -1 once a cycle is complete. The tests play a restart by putting a value into
 * the store before registering the key. Where the exact order matters, they seed the engine's
 * random generator and repeat the shuffle themselves.
 */
#include "EngineFixture.h"
#include "tests/platform/prefs/PrefsTestSupport.h"

#include "data/GlobalData.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "util/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace vx;

namespace {

// The numbers 0 to n-1 in order, which is both the input of a shuffle and what a complete cycle
// looks like once sorted.
std::vector<int> iota(int n) {
    std::vector<int> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

// Registrations live for the whole process, so every test uses keys of its own; the store is
// fresh per test, which is what a restart of the game sees.
class RandomIndexTest : public test::EngineTest {
protected:
    // Adds a file-backed store in the test's own folder, so no stored index carries over from
    // another test.
    RandomIndexTest() {
        PrefsOptions o;
        o.file = dir / "prefs.sqlite";
        engine->addService(std::make_unique<PrefsStore>(o));
    }
    // Takes n indices in a row. Each draw moves the key's cycle on and updates its stored value,
    // so the number of draws matters to later checks.
    std::vector<int> draw(std::string_view key, int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
            out.push_back(GlobalData::getNextRandomIndex(key));
        return out;
    }
    test::TempDir dir;
};

TEST_F(RandomIndexTest, EachCycleHandsOutEveryIndexOnceAndRecordsTheLast) {
    GlobalData::registerRandomKey("cycle3", 3);
    std::vector<int> first;
    std::vector<int> stored;
    for (int i = 0; i < 3; ++i) {
        first.push_back(GlobalData::getNextRandomIndex("cycle3"));
        // The default -99 tells a missing key apart from a stored -1.
        stored.push_back(GlobalData::intByKey("cycle3", -99));
    }
    // If the draws were 1, 2, 0, the store would read 1, then 2, then -1: the last index of a
    // cycle is replaced by the end mark.
    EXPECT_EQ(stored, (std::vector<int>{first[0], first[1], -1}));
    std::vector<int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, iota(3));
    // The fourth call starts a new cycle, again a whole permutation.
    std::vector<int> second = draw("cycle3", 3);
    std::sort(second.begin(), second.end());
    EXPECT_EQ(second, iota(3));
    EXPECT_EQ(GlobalData::intByKey("cycle3", -99), -1);
}

TEST_F(RandomIndexTest, ARestartResumesWithTheLastIndexAndWhatFollowsIt) {
    // Predicts the order the key will get, by shuffling the same list from the same seed.
    engine->random().initState(42);
    std::vector<int> shuffle = Utils::randomList(iota(5));
    auto at = std::find(shuffle.begin(), shuffle.end(), 2);
    // For a shuffle of 4, 0, 2, 1, 3 this would be 2, 1, 3: the stored index is dealt again, then
    // those behind it.
    std::vector<int> rest(at, shuffle.end());
    ASSERT_LT(rest.size(), 5u); // some indices are skipped, or the test shows nothing

    // The prediction used up random numbers, so the seed is set again to make the registered key
    // shuffle alike.
    engine->random().initState(42);
    GlobalData::setInt("resume5", 2);
    GlobalData::registerRandomKey("resume5", 5);
    // Drawing just the rest finishes the cycle, which the -1 in the store confirms.
    EXPECT_EQ(draw("resume5", int(rest.size())), rest);
    EXPECT_EQ(GlobalData::intByKey("resume5", -99), -1);
    // The cycle after that is a full one.
    std::vector<int> next = draw("resume5", 5);
    std::sort(next.begin(), next.end());
    EXPECT_EQ(next, iota(5));
}

TEST_F(RandomIndexTest, StoredIndicesThatCannotResumeStartAFullCycle) {
    // -1: the last run ended its cycle. 7 and 5: the count shrank since they were stored (a
    // search for them would never end).
    for (int storedValue : {-1, 7, 5}) {
        // Gives each stored value a key of its own, as a key can be registered only once per
        // process.
        std::string key = "shrunk_" + std::to_string(storedValue);
        GlobalData::setInt(key, storedValue);
        GlobalData::registerRandomKey(key, 5);
        std::vector<int> cycle = draw(key, 5);
        std::sort(cycle.begin(), cycle.end());
        EXPECT_EQ(cycle, iota(5)) << storedValue;
        EXPECT_EQ(GlobalData::intByKey(key, -99), -1) << storedValue;
    }
}

TEST_F(RandomIndexTest, UnregisteredKeysAndBadRegistrations) {
    LogCapture log;
    EXPECT_EQ(GlobalData::getNextRandomIndex("never_registered"), 0);
    // Asking for an unknown key must not create an entry in the store.
    EXPECT_FALSE(GlobalData::hasKey("never_registered"));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].message,
              "Do you forget call GlobalData.RegisterRandomKey(never_registered) first?");

    GlobalData::registerRandomKey("twice", 4);
    int first = GlobalData::getNextRandomIndex("twice");
    EXPECT_THROW(GlobalData::registerRandomKey("twice", 9), std::invalid_argument);
    // The existing sequence goes on with its cycle of four.
    std::vector<int> cycle = draw("twice", 3);
    // The draw made before the refused registration belongs to the same cycle, so it takes all
    // four to make up 0 to 3.
    cycle.push_back(first);
    std::sort(cycle.begin(), cycle.end());
    EXPECT_EQ(cycle, iota(4));

    // A sequence needs at least one index; a refused count leaves the key unregistered.
    EXPECT_THROW(GlobalData::registerRandomKey("empty0", 0), std::invalid_argument);
    EXPECT_THROW(GlobalData::registerRandomKey("empty-", -2), std::invalid_argument);
    EXPECT_EQ(GlobalData::getNextRandomIndex("empty0"), 0); // not registered
}

TEST_F(RandomIndexTest, IslandsComeFromOneFixedPermutationPerBlock) {
    // The expected order for levels 4 to 7, the second block of four: the shuffle of 0 to 3 from
    // this seed.
    engine->random().initState(1231);
    std::vector<int> perm = Utils::randomList(iota(4));

    // Puts the generator into an unrelated state. The island must not depend on it, and the calls
    // must leave it as they found it.
    engine->random().initState(99);
    engine->random().range(0, 10);
    Random::State before = engine->random().state();
    int five = GlobalData::getIslandIdByLevel(4, 5);
    int six = GlobalData::getIslandIdByLevel(4, 6);
    EXPECT_EQ(engine->random().state(), before);
    // Level 5 is at place 5 mod 4 = 1 of its block, and level 6 at place 2.
    EXPECT_EQ(five, perm[1]);
    EXPECT_EQ(six, perm[2]);
    EXPECT_NE(five, six);

    std::vector<int> block;
    for (int level = 4; level < 8; ++level)
        block.push_back(GlobalData::getIslandIdByLevel(4, level));
    EXPECT_EQ(block, perm);
    // With a single island, index 0 is the only possible answer.
    EXPECT_EQ(GlobalData::getIslandIdByLevel(1, 17), 0);
    EXPECT_EQ(GlobalData::getIslandIdByLevel(4, 5), five);

    EXPECT_THROW(GlobalData::getIslandIdByLevel(0, 3), std::invalid_argument);
    EXPECT_THROW(GlobalData::getIslandIdByLevel(4, -1), std::invalid_argument);
    // The refused calls have not moved the generator either.
    EXPECT_EQ(engine->random().state(), before);
}

} // namespace
