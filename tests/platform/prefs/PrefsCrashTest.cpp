#include "PrefsTestSupport.h"

#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace vx;
namespace fs = std::filesystem;

namespace {

PrefsOptions at(const fs::path& file) {
    PrefsOptions o;
    o.file = file;
    return o;
}

// Forks a child that opens the store and runs write(store, i) for i = 1, 2, ... reporting each i
// through a pipe once the call returned; kills it with SIGKILL after `acks` reports. Returns the
// last i the child reported.
int writeUntilKilled(const fs::path& file, int acks,
                     const std::function<void(PrefsStore&, int)>& write) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Log::setStderrEnabled(false);
        PrefsStore store(at(file));
        for (int i = 1;; ++i) {
            write(store, i);
            if (::write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
        }
    }
    close(fds[1]);
    int last = 0, got = 0, i = 0;
    while (got < acks && read(fds[0], &i, sizeof i) == sizeof i) {
        last = i;
        ++got;
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Reports written before the kill are still in the pipe.
    while (read(fds[0], &i, sizeof i) == sizeof i)
        last = i;
    close(fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    return last;
}

std::string integrityCheck(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string result;
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0] ? values[0] : "NULL";
            return 0;
        },
        &result, nullptr);
    sqlite3_close(db);
    return result;
}

TEST(PrefsCrashTest, AKilledWriterLosesNoAcknowledgedWrite) {
    test::TempDir dir;
    auto file = dir / "prefs.sqlite";
    for (int acks : {1, 37, 400, 2500}) {
        int last = writeUntilKilled(file, acks, [](PrefsStore& s, int i) {
            s.setInt("counter", i);
            s.setString("label", "write " + std::to_string(i));
        });
        ASSERT_GE(last, acks);
        EXPECT_TRUE(fs::exists(fs::path(file.string() + "-wal"))) << "killed before closing";
        LogCapture log;
        PrefsStore store(at(file));
        EXPECT_TRUE(log.entries().empty()) << "reopened quietly after " << acks;
        int counter = store.getInt("counter", -1);
        // The write in flight at the kill may or may not have been committed.
        EXPECT_GE(counter, last);
        EXPECT_LE(counter, last + 1);
        // The label is written after the counter: it is no older than the last report and no
        // newer than the counter.
        std::string label = store.getString("label");
        EXPECT_TRUE(label == "write " + std::to_string(last) ||
                    (counter > last && label == "write " + std::to_string(counter)))
            << label << " beside " << counter << ", last reported " << last;
        EXPECT_EQ(integrityCheck(file), "ok");
    }
}

// Deferred values live only in the journal until a commit that, here, only a spend brings.
TEST(PrefsCrashTest, AKilledWriterLosesNoAcknowledgedDeferredValue) {
    test::TempDir dir;
    auto file = dir / "prefs.sqlite";
    // The balance after step i: one coin earned each step, 50 spent every 100th.
    auto balance = [](int i) { return i - 50 * (i / 100); };
    for (int acks : {1, 37, 2500, 40000}) {
        int last = writeUntilKilled(file, acks, [&](PrefsStore& s, int i) {
            s.setIntDeferred("coins", balance(i - 1) + 1);
            if (i % 100 == 0) s.setInt("coins", balance(i));
        });
        ASSERT_GE(last, acks);
        LogCapture log;
        PrefsStore store(at(file));
        EXPECT_TRUE(log.entries().empty()) << "reopened quietly after " << acks;
        // The step in flight at the kill may have done none, part or all of its writes.
        int coins = store.getInt("coins", -1);
        EXPECT_TRUE(coins == balance(last) || coins == balance(last) + 1 ||
                    coins == balance(last + 1))
            << coins << " after step " << last;
        EXPECT_EQ(integrityCheck(file), "ok");
    }
}

TEST(PrefsCrashTest, AKilledBatchIsAllOrNothing) {
    test::TempDir dir;
    auto file = dir / "prefs.sqlite";
    for (int acks : {5, 300, 1500}) {
        int last = writeUntilKilled(file, acks, [](PrefsStore& s, int i) {
            s.batch([&] {
                s.deleteAll();
                s.setInt("a", i);
                s.setFloat("b", static_cast<float>(i));
                s.setString("c", std::to_string(i));
            });
        });
        PrefsStore store(at(file));
        int a = store.getInt("a", -1);
        EXPECT_GE(a, last);
        EXPECT_LE(a, last + 1);
        EXPECT_EQ(store.getFloat("b", -1), static_cast<float>(a));
        EXPECT_EQ(store.getString("c"), std::to_string(a));
        EXPECT_EQ(store.size(), 3u);
    }
}

} // namespace
