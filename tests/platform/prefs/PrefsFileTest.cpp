/*
 * Checks the preferences store against the bytes on disk. The sqlite3 command-line program serves
 * as an independent reader, writer and maker of foreign databases, while small helpers write, read
 * and list raw files in a temporary folder. The tests put a file in place, open a PrefsStore on
 * it, then look at the values served, the log entries captured and the files set aside beside it.
 * Where a file is opened by a later store, the earlier one has already been closed by the end of
 * its block or statement.
 */
#include "PrefsTestSupport.h"

#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>

using namespace vx;
namespace fs = std::filesystem;

namespace {

// A status of -1 means that the client could not be started or did not exit normally; otherwise it
// is the client's exit code.
struct Shell {
    int status;
    std::string out;
};

// Runs the command-line client on the file with one SQL text.
Shell sqliteCli(const fs::path& file, const std::string& sql) {
    // The shell sees the SQL inside double quotes, so it may hold single quotes but no double
    // quotes, dollar signs or backticks. Error text is merged into the output, which lets a failed
    // expectation print it.
    std::string cmd =
        "sqlite3 -batch -noheader -separator '|' '" + file.string() + "' \"" + sql + "\" 2>&1";
    Shell r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& p, const std::string& bytes) {
    // The temporary stream replaces old content and is closed at the end of the statement, so the
    // bytes are in the file before the function returns.
    std::ofstream(p, std::ios::binary) << bytes;
}

std::vector<fs::path> asideFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().starts_with("prefs.sqlite.corrupt-")) {
            out.push_back(e.path());
        }
    }
    // Directory iteration has no fixed order, so the names are sorted to keep indexes stable
    // between runs.
    std::sort(out.begin(), out.end());
    return out;
}

PrefsOptions at(const fs::path& file) {
    PrefsOptions o;
    o.file = file;
    return o;
}

TEST(PrefsFileTest, TheCommandLineClientReadsAndWritesTheSameValues) {
    test::TempDir dir;
    auto file = dir / "prefs.sqlite";
    {
        PrefsStore store(at(file));
        store.setInt("coins", 42);
        store.setFloat("speed", 0.5f);
        store.setString("name", "Bee hive");
        // Read while the store is still open: every write is already committed.
        auto r = sqliteCli(file, "SELECT key, type, value FROM prefs ORDER BY key");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "coins|int|42\nname|string|Bee hive\nspeed|float|0.5\n");
        // WAL mode is recorded in the file itself, which is why a separate client reports it.
        EXPECT_EQ(sqliteCli(file, "PRAGMA journal_mode").out, "wal\n");
    }
    auto w = sqliteCli(file, "INSERT INTO prefs VALUES ('from_cli', 'int', 7)");
    EXPECT_EQ(w.status, 0) << w.out;
    // The file guards its types against hand edits.
    EXPECT_NE(sqliteCli(file, "INSERT INTO prefs VALUES ('bad', 'int', 'seven')").status, 0);
    PrefsStore store(at(file));
    EXPECT_EQ(store.getInt("from_cli", 0), 7);
    EXPECT_EQ(store.getInt("coins", 0), 42);
    EXPECT_FALSE(store.hasKey("bad"));
}

TEST(PrefsFileTest, AFileThatIsNotAStoreIsMovedAsideAndDefaultsServed) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string random(8192, '\0');
    for (char& c : random)
        c = static_cast<char>(rng());

    test::TempDir sample;
    auto foreign = sample / "foreign.db";
    ASSERT_EQ(sqliteCli(foreign, "CREATE TABLE scores (name TEXT, points INT);"
                                 "INSERT INTO scores VALUES ('a', 1)")
                  .status,
              0);
    // The table has the expected name but no type column, so a check of the table name alone would
    // accept this file.
    auto wrongColumns = sample / "columns.db";
    ASSERT_EQ(sqliteCli(wrongColumns, "CREATE TABLE prefs (key TEXT PRIMARY KEY, value);"
                                      "PRAGMA application_id = 1448628294; PRAGMA user_version = 1")
                  .status,
              0);
    // A real store whose pages past the first are cut off.
    auto truncated = sample / "truncated.sqlite";
    {
        PrefsStore store(at(truncated));
        store.batch([&] {
            for (int i = 0; i < 400; ++i)
                store.setString("key" + std::to_string(i), "value");
        });
    }
    // The store has to be closed by now, because SQLite moves the write-ahead log into the main
    // file when the last connection closes. The 400 rows must take the file past 4096 bytes, or
    // this call would cut nothing.
    fs::resize_file(truncated, 4096);

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"random bytes", random},
        {"a text file", "this is not a database\n"},
        {"a database of something else", readFile(foreign)},
        {"a prefs table with other columns", readFile(wrongColumns)},
        {"a truncated store", readFile(truncated)},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        auto file = dir / "prefs.sqlite";
        writeFile(file, c.bytes);
        // Capturing starts before the store opens, since the warning is expected from the opening
        // itself.
        LogCapture log;
        {
            PrefsStore store(at(file));
            // Being persistent shows that a new file replaced the bad one, as opposed to values
            // being held in memory.
            EXPECT_TRUE(store.persistent()) << c.name;
            EXPECT_EQ(store.size(), 0u) << c.name;
            EXPECT_EQ(store.getInt("coins", 0), 0) << c.name;
            EXPECT_TRUE(store.setInt("coins", 5)) << c.name;
        }
        // This must be an ASSERT, as the next lines index the first entry.
        ASSERT_EQ(log.entries().size(), 1u) << c.name;
        EXPECT_EQ(log.entries()[0].level, LogLevel::Warning);
        EXPECT_TRUE(log.contains("is not a valid store")) << log.entries()[0].message;
        auto aside = asideFiles(dir.path());
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_TRUE(readFile(aside[0]) == c.bytes) << c.name << ": the file is kept as it was";
        EXPECT_TRUE(log.contains(aside[0].string())) << c.name;

        // The fresh store is valid: it reopens quietly with its value.
        log.clear();
        EXPECT_EQ(PrefsStore(at(file)).getInt("coins", 0), 5) << c.name;
        EXPECT_TRUE(log.entries().empty()) << c.name;
    }
}

TEST(PrefsFileTest, EachCorruptFileGetsItsOwnName) {
    test::TempDir dir;
    auto file = dir / "prefs.sqlite";
    std::vector<std::string> contents = {"first broken file", "second broken file"};
    for (const auto& bytes : contents) {
        // The previous pass has closed its store, so the second write replaces the fresh store
        // that took the place of the first broken file.
        writeFile(file, bytes);
        PrefsStore store(at(file));
    }
    auto aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> kept = {readFile(aside[0]), readFile(aside[1])};
    // The two contents are listed in alphabetical order, so sorting what was kept makes the
    // comparison independent of how the files were named.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, contents);
}

TEST(PrefsFileTest, AnEmptyFileBecomesAFreshStoreQuietly) {
    test::TempDir dir;
    auto file = dir / "prefs.sqlite";
    // SQLite takes a file of zero bytes for an empty database, so unlike the broken files above it
    // is neither moved nor reported.
    writeFile(file, "");
    LogCapture log;
    // Each temporary store closes at the end of its statement, so the second one can get the value
    // only from disk.
    PrefsStore(at(file)).setInt("a", 1);
    EXPECT_EQ(PrefsStore(at(file)).getInt("a", 0), 1);
    EXPECT_TRUE(log.entries().empty());
    EXPECT_TRUE(asideFiles(dir.path()).empty());
}

} // namespace
