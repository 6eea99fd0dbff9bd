/*
 * Checks the static GlobalData calls against a real preferences file in a temporary directory. The
 * fixture registers a PrefsStore with its engine, GlobalData finds the store through the current
 * engine, and the tests look at the outcome through that store or through a second one opened on
 * the same file. The counter tests are tables: seed() sets the starting state, one call is made,
 * and both its return value and what is stored afterwards are compared. The last tests cover a
 * locked file, a second engine and an engine with no store.
 */
#include "EngineFixture.h"
#include "tests/platform/prefs/PrefsTestSupport.h"

#include "data/GlobalData.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <optional>

using namespace vx;

namespace {

PrefsOptions at(const std::filesystem::path& file) {
    PrefsOptions o;
    o.file = file;
    return o;
}

// Every test runs on its own store file, registered with a fresh engine.
class GlobalDataTest : public test::EngineTest {
protected:
    // Registering the store before a test body runs keeps GlobalData from opening a default one,
    // and lets store() dereference the service without a check.
    GlobalDataTest() : file(dir / "prefs.sqlite") {
        engine->addService(std::make_unique<PrefsStore>(at(file)));
    }
    PrefsStore& store() { return *engine->service<PrefsStore>(); }

    // Must stay declared before file: members are initialised in declaration order, and the path
    // of file is built from dir.
    test::TempDir dir;
    std::filesystem::path file;
};

TEST_F(GlobalDataTest, AbsentIsNotTheSameAsAStoredZero) {
    // Reading with a default must not store it, as the hasKey check that follows proves.
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_COINS, 0), 0);
    EXPECT_FALSE(GlobalData::hasKey(GlobalData::KEY_COINS));
    GlobalData::setInt(GlobalData::KEY_COINS, 0);
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_COINS, 7), 0);
    EXPECT_TRUE(GlobalData::hasKey(GlobalData::KEY_COINS));
    GlobalData::deleteKey(GlobalData::KEY_COINS);
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_COINS, 7), 7);
}

TEST_F(GlobalDataTest, PlainReadsAndWritesGoToTheStoreFile) {
    GlobalData::setInt("i", -4);
    GlobalData::setFloat("f", 2.25f);
    GlobalData::setString("s", "honey");
    // Another store on the same file sees each write at once.
    PrefsStore other(at(file));
    EXPECT_EQ(other.getInt("i", 0), -4);
    EXPECT_EQ(other.getFloat("f", 0), 2.25f);
    EXPECT_EQ(other.getString("s"), "honey");
    EXPECT_EQ(GlobalData::floatByKey("f", 0), 2.25f);
    EXPECT_EQ(GlobalData::stringByKey("s", "none"), "honey");
    EXPECT_EQ(GlobalData::stringByKey("absent", "none"), "none");
    // Each getter reads only its own type.
    EXPECT_EQ(GlobalData::intByKey("f", 9), 9);
    EXPECT_EQ(GlobalData::floatByKey("s", 9), 9);
    EXPECT_EQ(GlobalData::stringByKey("i", "none"), "none");
    GlobalData::deleteAll();
    // A store opened afresh reads the file, so this shows the deletion reached the disk and not
    // just memory.
    EXPECT_EQ(PrefsStore(at(file)).size(), 0u);
}

// One table row for the integer calls. An empty stored or after means the key is absent, which
// differs from 0. For calls that return bool, result holds false or true as 0 or 1 and the tests
// compare it with != 0.
struct CounterCase {
    const char* name;
    std::optional<int> stored;
    int arg;
    int result;
    std::optional<int> after;
};

void seed(PrefsStore& s, const CounterCase& c) {
    // Clearing first keeps the value left by the previous row from leaking into one that expects
    // an absent key.
    s.deleteAll();
    if (c.stored) s.setInt("k", *c.stored);
}

std::optional<int> storedInt(PrefsStore& s) {
    // The check has to come first, since getInt with a default of 0 cannot tell an absent key from
    // a stored zero.
    if (!s.hasKey("k")) return std::nullopt;
    return s.getInt("k", 0);
}

TEST_F(GlobalDataTest, AddValueAddsToTheStoredOrZero) {
    const CounterCase cases[] = {
        {"absent", std::nullopt, 5, 5, 5},
        {"absent, negative", std::nullopt, -2, -2, -2},
        {"absent, zero is stored", std::nullopt, 0, 0, 0},
        {"may go below zero", 3, -5, -2, -2},
        {"stops at the top of the range", INT_MAX - 1, 5, INT_MAX, INT_MAX},
        {"stops at the bottom of the range", INT_MIN + 1, -5, INT_MIN, INT_MIN},
    };
    for (const auto& c : cases) {
        seed(store(), c);
        // The sum is held to the int range instead of wrapping: INT_MAX - 1 plus 5 gives INT_MAX,
        // and that is both returned and stored.
        EXPECT_EQ(GlobalData::addValue("k", c.arg), c.result) << c.name;
        EXPECT_EQ(storedInt(store()), c.after) << c.name;
    }
}

// A refusal returns false and writes nothing, so 3 - 5 leaves 3 and an absent key stays absent.
// The rule looks at the sum alone: a debt of -3 plus 2 is still -1 and is refused although it is
// an improvement. At the top of the range the value stays at INT_MAX and the call still succeeds.
TEST_F(GlobalDataTest, AddValueSafeRefusesToGoBelowZero) {
    const CounterCase cases[] = {
        {"not enough", 3, -5, false, 3},
        {"exactly enough", 5, -5, true, 0},
        {"absent, spending", std::nullopt, -1, false, std::nullopt},
        {"absent, zero is stored", std::nullopt, 0, true, 0},
        {"absent, adding", std::nullopt, 4, true, 4},
        {"a stored debt can be paid off", -3, 3, true, 0},
        {"a stored debt cannot be paid off in part", -3, 2, false, -3},
        {"stops at the top of the range", INT_MAX, 1, true, INT_MAX},
    };
    for (const auto& c : cases) {
        seed(store(), c);
        EXPECT_EQ(GlobalData::addValueSafe("k", c.arg), c.result != 0) << c.name;
        EXPECT_EQ(storedInt(store()), c.after) << c.name;
    }
}

// An absent key counts as 0 in the comparison, so 0 and -1 are not stored, while a stored -3 does
// give way to -1. Equal values are not a gain and return false.
TEST_F(GlobalDataTest, SetIntIfBiggerComparesWithTheStoredOrZero) {
    const CounterCase cases[] = {
        {"absent, zero", std::nullopt, 0, false, std::nullopt},
        {"absent, negative", std::nullopt, -1, false, std::nullopt},
        {"absent, positive", std::nullopt, 1, true, 1},
        {"equal", 5, 5, false, 5},
        {"smaller", 5, 4, false, 5},
        {"bigger", 5, 6, true, 6},
        {"bigger than a negative", -3, -1, true, -1},
    };
    for (const auto& c : cases) {
        seed(store(), c);
        EXPECT_EQ(GlobalData::setIntIfBigger("k", c.arg), c.result != 0) << c.name;
        EXPECT_EQ(storedInt(store()), c.after) << c.name;
    }
}

TEST_F(GlobalDataTest, SetFloatIfBiggerComparesWithTheStoredOrZero) {
    struct Case {
        std::optional<float> stored;
        float arg;
        bool result;
        std::optional<float> after;
    } cases[] = {
        {std::nullopt, 0.0f, false, std::nullopt},
        {std::nullopt, -0.5f, false, std::nullopt},
        {std::nullopt, 0.25f, true, 0.25f},
        {1.5f, 1.5f, false, 1.5f},
        {1.5f, 2.5f, true, 2.5f},
        {-2.0f, -1.0f, true, -1.0f},
    };
    for (const auto& c : cases) {
        store().deleteAll();
        if (c.stored) store().setFloat("f", *c.stored);
        EXPECT_EQ(GlobalData::setFloatIfBigger("f", c.arg), c.result) << c.arg;
        std::optional<float> after;
        // Left empty when the key is absent, so a refused write on an empty store can be told from
        // a stored 0.
        if (store().hasKey("f")) after = store().getFloat("f", 0);
        EXPECT_EQ(after, c.after) << c.arg;
    }
}

TEST_F(GlobalDataTest, ResetDataLeavesExactlyTheStartingValues) {
    GlobalData::setInt(GlobalData::KEY_COINS, 99);
    GlobalData::setInt(GlobalData::KEY_BEE_LEVEL, 4);
    GlobalData::setString("some sequence", "x");
    // Stores a float under a key that the reset fills with an int, so the type check below also
    // proves that the old value was replaced.
    GlobalData::setFloat(GlobalData::rocketUnlockKey(3), 0.5f);
    GlobalData::resetData();

    std::vector<std::pair<std::string, int>> expected = {
        {"coins", 0},           {"game_level", 29},     {"missile_level", 0},
        {"rocket_unlock_0", 1}, {"rocket_unlock_1", 1}, {"rocket_unlock_2", 1},
        {"rocket_unlock_3", 1}, {"rocket_unlock_4", 1}, {"rocket_unlock_5", 1},
        {"rocket_unlock_6", 1}, {"rocket_unlock_7", 1}, {"rocket_unlock_8", 1},
    };
    PrefsStore reopened(at(file));
    // The same list must come from the live store and from one opened afterwards, so the reset is
    // checked both in memory and on disk. The comparison includes the order in which keys()
    // returns the names.
    for (PrefsStore* s : {&store(), &reopened}) {
        std::vector<std::pair<std::string, int>> got;
        for (const auto& k : s->keys()) {
            const PrefsStore::Value* v = s->find(k);
            ASSERT_TRUE(std::holds_alternative<int>(*v)) << k;
            got.emplace_back(k, std::get<int>(*v));
        }
        EXPECT_EQ(got, expected);
    }
}

TEST(GlobalDataRefusalTest, ResultsReportWhatIsStoredWhenTheStoreRefuses) {
    test::TempDir dir;
    auto file = dir / "prefs.sqlite";
    Engine engine;
    PrefsOptions o = at(file);
    // With no waiting time a write against the lock fails at once instead of holding up the test.
    o.busyTimeoutMs = 0;
    PrefsStore& s = engine.addService(std::make_unique<PrefsStore>(o));
    s.setInt("coins", 5);
    s.setFloat("best", 1.0f);

    // Another connection holds the write lock.
    sqlite3* other = nullptr;
    sqlite3_open(file.c_str(), &other);
    // BEGIN IMMEDIATE takes SQLite's write lock straight away, without needing a write of its own;
    // reading stays possible for the store.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture log;
    // Returns the 5 that is still stored, not the 6 it could not write.
    EXPECT_EQ(GlobalData::addValue("coins", 1), 5);
    EXPECT_FALSE(GlobalData::addValueSafe("coins", -1));
    EXPECT_FALSE(GlobalData::setIntIfBigger("coins", 9));
    EXPECT_FALSE(GlobalData::setFloatIfBigger("best", 2.0f));
    GlobalData::resetData();
    // The refused reset must not stop half way: both old keys are still there and none of the
    // starting ones has appeared.
    EXPECT_EQ(s.keys(), (std::vector<std::string>{"best", "coins"}));
    EXPECT_EQ(GlobalData::intByKey("coins", 0), 5);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // One entry for each of the five refused calls: the two additions, the two comparisons and the
    // reset.
    EXPECT_EQ(log.entries().size(), 5u);
    // With the lock released the same call goes through, 5 + 1 = 6, so a refusal leaves the store
    // usable.
    EXPECT_EQ(GlobalData::addValue("coins", 1), 6);
}

TEST_F(GlobalDataTest, FollowsTheCurrentEngine) {
    GlobalData::setInt("where", 1);
    {
        test::TempDir otherDir;
        // Declared after otherDir, so it is destroyed first and its store is gone before the
        // directory is removed.
        Engine second;
        second.addService(std::make_unique<PrefsStore>(at(otherDir / "prefs.sqlite")));
        GlobalData::setInt("where", 2);
        EXPECT_EQ(second.service<PrefsStore>()->getInt("where", 0), 2);
        EXPECT_EQ(store().getInt("where", 0), 1);
    }
    // The previous engine is current again.
    EXPECT_EQ(GlobalData::intByKey("where", 0), 1);
}

TEST(GlobalDataDefaultStoreTest, OpensAndRegistersTheDefaultStoreWhenTheEngineHasNone) {
    test::TempDir dir;
    // Has to be set before the first GlobalData call, which is when the default store picks its
    // location.
    test::ScopedEnv env("VEXLORN_DATA_DIR", (dir / "data").string());
    {
        Engine engine;
        // Confirms the starting point: the store found further down was registered by setInt, not
        // by the engine itself.
        ASSERT_EQ(engine.service<PrefsStore>(), nullptr);
        GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 3);
        PrefsStore* s = engine.service<PrefsStore>();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(GlobalData::store(), s);
        EXPECT_EQ(s->path(), dir / "data" / "prefs.sqlite");
    }
    // The engine has gone out of scope by now, so the 3 is read back from the file it left behind.
    EXPECT_EQ(PrefsStore(at(dir / "data" / "prefs.sqlite")).getInt("current_level", 0), 3);
}

} // namespace
