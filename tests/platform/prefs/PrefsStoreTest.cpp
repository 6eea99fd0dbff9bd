/*
 * Tests PrefsStore through its public calls, with plain SQLite connections acting as other
 * processes. Values go in by set, delete, batch and deferred calls, and the tests compare what the
 * same store returns with what a second store or connection finds in the file, because a refused
 * change must show in neither. Deferred integers can be read at once but reach the database later:
 * after a set number of engine frames, ahead of another change, or on closing. The location tests
 * cover the choice of folder and the fallback to memory.
 */
#include "PrefsTestSupport.h"

#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace vx;
using namespace std::string_literals;

namespace {

// GoogleTest builds a new fixture for each test, so each starts with an empty folder. The folder
// outlives the stores held in a test body, which are closed before it is removed.
class PrefsStoreTest : public ::testing::Test {
protected:
    PrefsOptions options() const {
        PrefsOptions o;
        o.file = dir / "prefs.sqlite";
        return o;
    }
    // Each call makes a separate store on the same file. Used as a temporary, as in
    // open()->keys(), it closes at the end of the statement and shows what has been committed.
    std::unique_ptr<PrefsStore> open() const { return std::make_unique<PrefsStore>(options()); }

    test::TempDir dir;
};

// A second connection that takes the write lock, as another process would.
class WriteLock {
public:
    explicit WriteLock(const std::filesystem::path& file) {
        sqlite3_open(file.c_str(), &db_);
        // BEGIN IMMEDIATE takes the write lock at once, while a plain BEGIN would wait for the
        // first write. Tests must check locked(), since taking the lock can fail.
        locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLock() {
        // The result is ignored, because there is no transaction to end if BEGIN failed.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    bool locked() const { return locked_; }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

// No conversion takes place between types: the string "12" does not read as an integer, nor the
// integer 5 as a float.
TEST_F(PrefsStoreTest, ReadingAKeyOfAnotherTypeGivesTheDefault) {
    auto store = open();
    store->setInt("i", 5);
    store->setFloat("f", 1.5f);
    store->setString("s", "12");
    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        std::string asString;
    } cases[] = {
        {"i", 5, -1.0f, "def"},
        {"f", -7, 1.5f, "def"},
        {"s", -7, -1.0f, "12"},
        {"absent", -7, -1.0f, "def"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store->getInt(c.key, -7), c.asInt) << c.key;
        EXPECT_EQ(store->getFloat(c.key, -1.0f), c.asFloat) << c.key;
        EXPECT_EQ(store->getString(c.key, "def"), c.asString) << c.key;
        // The s suffix makes this a comparison of text; two plain literals would compare
        // addresses.
        EXPECT_EQ(store->hasKey(c.key), c.key != "absent"s) << c.key;
    }
}

TEST_F(PrefsStoreTest, ValuesSurviveAReopenExactly) {
    const std::string tricky = "it's; DROP TABLE prefs; --";
    // The s suffix keeps all three characters; a plain literal would be cut at the NUL.
    const std::string withNul = "a\0b"s;
    {
        auto store = open();
        store->setInt("min", INT_MIN);
        store->setInt("max", INT_MAX);
        store->setInt("zero", 0);
        store->setFloat("tenth", 0.1f);
        // This is below the smallest normal float, about 1.18e-38, so it is lost if subnormal
        // values are flushed to zero.
        store->setFloat("tiny", 1e-40f);
        store->setFloat("huge", -3.4e38f);
        store->setFloat("inf", INFINITY);
        store->setString(tricky, tricky);
        store->setString("ключ🐝", "значение🍯");
        store->setString(withNul, withNul);
        // A default string_view has a null data pointer as well as zero length. It must be stored
        // as empty text, not as a missing value.
        store->setString(std::string_view(), "empty key");
        store->setString("empty value", std::string_view());
        // Replaced value and type: only the last write counts.
        store->setInt("changes", 1);
        store->setString("changes", "now a string");
    }
    auto store = open();
    // Thirteen keys: seven numbers, the quoted text, the Unicode key, the key with a NUL, the
    // empty key, "empty value" and "changes", which counts once although it was written twice.
    EXPECT_EQ(store->size(), 13u);
    EXPECT_EQ(store->getInt("min", 0), INT_MIN);
    EXPECT_EQ(store->getInt("max", 0), INT_MAX);
    EXPECT_TRUE(store->hasKey("zero"));
    // The default of 9 tells a stored zero from an absent key.
    EXPECT_EQ(store->getInt("zero", 9), 0);
    EXPECT_EQ(store->getFloat("tenth", 0), 0.1f);
    EXPECT_EQ(store->getFloat("tiny", 0), 1e-40f);
    EXPECT_EQ(store->getFloat("huge", 0), -3.4e38f);
    EXPECT_EQ(store->getFloat("inf", 0), INFINITY);
    EXPECT_EQ(store->getString(tricky), tricky);
    EXPECT_EQ(store->getString("ключ🐝"), "значение🍯");
    EXPECT_EQ(store->getString(withNul), withNul);
    // A key cut at its NUL would turn up here as "a".
    EXPECT_FALSE(store->hasKey("a"));
    EXPECT_EQ(store->getString(""), "empty key");
    EXPECT_TRUE(store->hasKey("empty value"));
    EXPECT_EQ(store->getString("empty value", "def"), "");
    EXPECT_EQ(store->getInt("changes", -1), -1);
    EXPECT_EQ(store->getString("changes"), "now a string");
}

TEST_F(PrefsStoreTest, DeletesAreCommittedToo) {
    {
        auto store = open();
        for (const char* k : {"a", "b", "c"})
            store->setInt(k, 1);
        EXPECT_TRUE(store->deleteKey("b"));
        // Deleting a key that does not exist counts as success.
        EXPECT_TRUE(store->deleteKey("never stored"));
    }
    {
        auto store = open();
        EXPECT_EQ(store->keys(), (std::vector<std::string>{"a", "c"}));
        EXPECT_TRUE(store->deleteAll());
        EXPECT_EQ(store->size(), 0u);
        store->setInt("after", 2);
    }
    EXPECT_EQ(open()->keys(), (std::vector<std::string>{"after"}));
}

TEST_F(PrefsStoreTest, NotANumberIsRefusedAndChangesNothing) {
    LogCapture log;
    auto store = open();
    store->setFloat("f", 2.0f);
    // Infinity is accepted above, but SQLite turns a NaN into NULL, so it could not be read back
    // as a float.
    EXPECT_FALSE(store->setFloat("f", NAN));
    EXPECT_EQ(store->getFloat("f", 0), 2.0f);
    // The first store is still open here, so this reads the file and not its memory.
    EXPECT_EQ(open()->getFloat("f", 0), 2.0f);
    EXPECT_EQ(log.count("prefs: storing \"f\" failed"), 1);
}

TEST_F(PrefsStoreTest, AWriteTheFileRefusesChangesNothing) {
    PrefsOptions o = options();
    // With no timeout a locked file refuses the write at once, so the test does not have to wait.
    o.busyTimeoutMs = 0;
    PrefsStore store(o);
    store.setInt("coins", 3);
    // Created after the store has opened and written once, so that only the refusals below are
    // counted.
    LogCapture log;
    {
        WriteLock lock(o.file);
        ASSERT_TRUE(lock.locked());
        EXPECT_FALSE(store.setInt("coins", 4));
        EXPECT_FALSE(store.setInt("new", 1));
        EXPECT_FALSE(store.deleteKey("coins"));
        EXPECT_FALSE(store.deleteAll());
        bool ran = false;
        EXPECT_FALSE(store.batch([&] { ran = true; }));
        // The batch fails before its body runs, so a caller must not count on side effects of the
        // body.
        EXPECT_FALSE(ran);
        EXPECT_EQ(store.getInt("coins", 0), 3);
        EXPECT_FALSE(store.hasKey("new"));
    }
    // One line for each refusal: two sets, one delete, one delete of everything and one batch.
    EXPECT_EQ(log.count("prefs: "), 5);
    // The lock went with its block, and the same store can write again without being reopened.
    EXPECT_TRUE(store.setInt("coins", 4));
    EXPECT_EQ(open()->getInt("coins", 0), 4);
}

TEST_F(PrefsStoreTest, ABatchCommitsEverythingAtItsEnd) {
    auto store = open();
    store->setInt("old", 1);
    bool ok = store->batch([&] {
        store->deleteAll();
        store->setInt("a", 1);
        store->setString("b", "two");
        // Reads inside the batch see its writes.
        EXPECT_EQ(store->getInt("a", 0), 1);
        EXPECT_FALSE(store->hasKey("old"));
        // A nested batch joins the outer one.
        EXPECT_TRUE(store->batch([&] { store->setFloat("c", 3.0f); }));
    });
    EXPECT_TRUE(ok);
    // Key "c" from the nested batch is there as well, and "old" is gone, so the delete and the
    // writes landed together.
    EXPECT_EQ(open()->keys(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(PrefsStoreTest, AFailedBatchUndoesEveryChange) {
    auto store = open();
    store->setInt("kept", 1);
    struct Case {
        const char* name;
        // True where the exception is expected to pass through batch() to the caller; otherwise
        // batch() must return false.
        bool throwsOut;
        std::function<void(PrefsStore&)> body;
    } cases[] = {
        {"throws", true,
         [](PrefsStore& s) {
             s.setInt("kept", 2);
             s.setInt("gone", 1);
             throw std::runtime_error("boom");
         }},
        {"nested throw caught by the outer body", false,
         [](PrefsStore& s) {
             s.deleteAll();
             try {
                 s.batch([&] {
                     s.setInt("gone", 1);
                     throw std::runtime_error("inner");
                 });
             } catch (const std::runtime_error&) {
             }
             // Catching the inner exception does not rescue the outer batch. This later write is
             // undone too, and the deleted "kept" comes back.
             s.setInt("also gone", 1);
         }},
        {"a write refused inside", false,
         [](PrefsStore& s) {
             s.setInt("gone", 1);
             // One refused write dooms the whole batch: the write before it is undone and the one
             // after it is refused, although its own value is fine.
             EXPECT_FALSE(s.setFloat("nan", NAN));
             EXPECT_FALSE(s.setInt("after the refusal", 1));
         }},
    };
    for (const auto& c : cases) {
        LogCapture log;
        bool ok = true;
        bool threw = false;
        try {
            ok = store->batch([&] { c.body(*store); });
        } catch (const std::runtime_error&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throwsOut) << c.name;
        if (!threw) {
            EXPECT_FALSE(ok) << c.name;
        }
        // Both the store's own view and, below, the file must be back at the single key with its
        // old value.
        EXPECT_EQ(store->keys(), (std::vector<std::string>{"kept"})) << c.name;
        EXPECT_EQ(store->getInt("kept", 0), 1) << c.name;
        EXPECT_EQ(open()->keys(), (std::vector<std::string>{"kept"})) << c.name;
        // A transaction left open by the failed batch would show up here.
        EXPECT_TRUE(store->setInt("next", 1)) << c.name << ": the store is usable again";
        // Restores the starting state that the next case expects.
        store->deleteKey("next");
    }
}

// What another process reading the file sees of a key, or -1.
int inFile(const std::filesystem::path& file, const char* key) {
    // Read-only opening does not create a missing file. A failure along the way also ends as -1,
    // and a stored -1 would look the same, so callers should use other values.
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
    int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

TEST_F(PrefsStoreTest, DeferredValuesReachTheFileAtFrameEndsAndBeforeAnyOtherChange) {
    PrefsOptions o = options();
    o.deferredCommitFrames = 3;
    Engine engine;
    // As a service of the engine, the store is driven by engine.frame(), which is what counts down
    // to the commit.
    auto& store = engine.addService(std::make_unique<PrefsStore>(o));
    EXPECT_TRUE(store.setIntDeferred("coins", 1));
    EXPECT_TRUE(store.setIntDeferred("coins", 2));
    EXPECT_EQ(store.getInt("coins", 0), 2);
    engine.frame();
    engine.frame();
    // Two of the three frames have passed, so the value is visible through the store but not yet
    // in the file. The third frame writes 2, the newer of the two values.
    EXPECT_EQ(inFile(o.file, "coins"), -1);
    engine.frame();
    EXPECT_EQ(inFile(o.file, "coins"), 2);

    // An ordinary change lands after the deferred values, never under them.
    const struct {
        const char* name;
        std::function<void(PrefsStore&)> change;
        // The value expected afterwards, with -1 for no key. For instance, the pending 5 is
        // committed before the failed batch begins, so undoing its 12 leads back to 5.
        int coins;
    } cases[] = {
        {"a write of the same key", [](PrefsStore& s) { s.setInt("coins", 10); }, 10},
        {"a write of another key", [](PrefsStore& s) { s.setInt("other", 1); }, 5},
        {"a delete", [](PrefsStore& s) { s.deleteKey("coins"); }, -1},
        {"a batch", [](PrefsStore& s) { s.batch([&] { s.setInt("coins", 11); }); }, 11},
        // Inside a batch a deferred write is an ordinary one, undone with the batch.
        {"a failed batch",
         [](PrefsStore& s) {
             s.batch([&] {
                 s.setIntDeferred("coins", 12);
                 s.setFloat("nan", NAN);
             });
         },
         5},
    };
    for (const auto& c : cases) {
        LogCapture log;
        store.setIntDeferred("coins", 5);
        // No frame runs in this loop, so the change itself must bring the pending 5 to the file.
        // Were the 5 written later, it would overwrite the 10 or bring back the deleted key.
        c.change(store);
        EXPECT_EQ(inFile(o.file, "coins"), c.coins) << c.name;
        EXPECT_EQ(store.getInt("coins", -1), c.coins) << c.name;
        EXPECT_EQ(open()->getInt("coins", -1), c.coins) << c.name << ", reopened";
    }

    // A key the journal cannot hold is written at once.
    const std::string longKey(PrefsJournal::MaxKey + 1, 'k');
    EXPECT_TRUE(store.setIntDeferred(longKey, 3));
    EXPECT_EQ(inFile(o.file, longKey.c_str()), 3);
}

TEST_F(PrefsStoreTest, DeferredValuesTheFileRefusesAreKeptAndCommittedLater) {
    PrefsOptions o = options();
    o.busyTimeoutMs = 0;
    auto store = std::make_unique<PrefsStore>(o);
    store->setIntDeferred("coins", 4);
    {
        LogCapture log;
        WriteLock lock(o.file);
        ASSERT_TRUE(lock.locked());
        // A failed commit must not drop the value: it stays readable and pending.
        EXPECT_FALSE(store->commitDeferred());
        // Later changes wait for them: nothing may land before older values.
        EXPECT_FALSE(store->setInt("other", 1));
        EXPECT_FALSE(store->hasKey("other"));
        EXPECT_EQ(store->getInt("coins", 0), 4);
    }
    // With the lock gone, this call first commits the waiting 4 and then its own value.
    EXPECT_TRUE(store->setInt("other", 1));
    EXPECT_EQ(inFile(o.file, "coins"), 4);
    // Closing commits what is left.
    store->setIntDeferred("coins", 6);
    // Neither a frame nor commitDeferred() runs here, so the destructor has to write the 6.
    store.reset();
    EXPECT_EQ(inFile(o.file, "coins"), 6);
}

TEST(PrefsLocationTest, DataFolderByPrecedence) {
    struct Case {
        const char* flag;
        // nullopt leaves the variable unset while "" sets it to nothing. The third and fourth rows
        // show that both are passed over alike.
        std::optional<std::string> env, xdg, home;
        const char* expected;
    } cases[] = {
        {"/flag", "/env", "/xdg", "/home/u", "/flag"},
        {"", "/env", "/xdg", "/home/u", "/env"},
        {"", "", "/xdg", "/home/u", "/xdg/vexlorn"},
        {"", std::nullopt, "/xdg", "/home/u", "/xdg/vexlorn"},
        // The XDG rules ignore a relative XDG_DATA_HOME.
        {"", std::nullopt, "relative/xdg", "/home/u", "/home/u/.local/share/vexlorn"},
        {"", std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/vexlorn"},
    };
    for (const auto& c : cases) {
        // The environment belongs to the whole process, so these guards put it back at the end of
        // each pass.
        test::ScopedEnv env("VEXLORN_DATA_DIR", c.env), xdg("XDG_DATA_HOME", c.xdg),
            home("HOME", c.home);
        // The flag and VEXLORN_DATA_DIR name the folder itself, whereas the XDG and HOME paths get
        // a subfolder added.
        EXPECT_EQ(PrefsStore::dataDir(c.flag), std::filesystem::path(c.expected)) << c.expected;
    }
}

TEST(PrefsLocationTest, DefaultStoreIsCreatedInTheFolderFromTheEnvironment) {
    test::TempDir dir;
    // None of these three levels exists yet, so the store has to create them all.
    auto nested = dir / "a/b/c";
    {
        test::ScopedEnv env("VEXLORN_DATA_DIR", nested.string());
        PrefsStore store;
        EXPECT_TRUE(store.persistent());
        EXPECT_EQ(store.path(), nested / "prefs.sqlite");
        store.setInt("x", 1);
    }
    // The variable has been restored by now, so the folder is given directly; finding the value
    // shows that both ways lead to the same file.
    PrefsOptions o;
    o.dir = nested;
    EXPECT_EQ(PrefsStore(o).getInt("x", 0), 1);
}

TEST(PrefsLocationTest, AnUnusableFolderKeepsValuesInMemoryWithOneLine) {
    test::TempDir dir;
    // A regular file in the path stops the folder from being created even for root, whom
    // permission bits would not stop.
    std::ofstream(dir / "blocker") << "a file where a folder should be";
    LogCapture log;
    PrefsOptions o;
    o.dir = dir / "blocker/sub";
    PrefsStore store(o);
    EXPECT_FALSE(store.persistent());
    EXPECT_TRUE(store.setInt("coins", 3));
    EXPECT_EQ(store.getInt("coins", 0), 3);
    EXPECT_TRUE(store.batch([&] { store.setInt("coins", 4); }));
    EXPECT_EQ(store.getInt("coins", 0), 4);
    // The single line comes from opening the store; later writes and the batch succeed in memory
    // without logging again.
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_TRUE(log.contains("kept in memory only"));
}

} // namespace
