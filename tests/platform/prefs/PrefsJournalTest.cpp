/*
 * Tests a journal of integer values through its calls and through the bytes of its file. A journal
 * is opened, filled with put, closed by ending its lifetime and opened again, so that entries()
 * shows what the file alone has kept. The damage test edits the bytes between two openings and
 * depends on slots of 64 bytes. A failed open gives an empty result and leaves the reason in the
 * string passed in.
 */
#include "PrefsTestSupport.h"

#include "platform/prefs/PrefsJournal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

using namespace vx;
namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

// The journal is closed again on return, which leaves the file free for the next open. A failed
// open is recorded as a test failure even where an empty list is expected.
Entries reopen(const fs::path& file) {
    std::string why;
    auto j = PrefsJournal::open(file, why);
    EXPECT_TRUE(j) << why;
    return j ? j->entries() : Entries{};
}

std::vector<char> readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PrefsJournalTest, TheNewestValueOfEachKeySurvivesAReopen) {
    test::TempDir dir;
    const fs::path file = dir / "j";
    {
        std::string why;
        auto j = PrefsJournal::open(file, why);
        ASSERT_TRUE(j) << why;
        EXPECT_TRUE(j->empty());
        for (int i = 1; i <= 5; ++i)
            EXPECT_TRUE(j->put("coins", i));
        EXPECT_TRUE(j->put("gems", -3));
        EXPECT_TRUE(j->put("coins", 6));
        EXPECT_EQ(j->entries(), (Entries{{"coins", 6}, {"gems", -3}}));
    }
    EXPECT_EQ(reopen(file), (Entries{{"coins", 6}, {"gems", -3}}));
    {
        std::string why;
        auto j = PrefsJournal::open(file, why);
        ASSERT_TRUE(j);
        // Writes after a reopen are newer than what the file held.
        EXPECT_TRUE(j->put("coins", 7));
        // The reopen below must not bring back coins, neither the 7 just put nor the older values
        // from the first block.
        j->clear();
        EXPECT_TRUE(j->empty());
        EXPECT_TRUE(j->put("after", 1));
    }
    EXPECT_EQ(reopen(file), (Entries{{"after", 1}}));
}

// A process killed in the middle of a write leaves a slot whose sum does not match.
TEST(PrefsJournalTest, ADamagedSlotFallsBackToTheKeysPreviousValue) {
    test::TempDir dir;
    const fs::path file = dir / "j";
    {
        std::string why;
        auto j = PrefsJournal::open(file, why);
        ASSERT_TRUE(j);
        j->put("coins", 41);
        j->put("coins", 42);
    }
    std::vector<char> bytes = readAll(file);
    ASSERT_EQ(bytes.size() % 64, 0u);
    int damaged = 0;
    for (size_t at = 0; at + 64 <= bytes.size(); at += 64) {
        int32_t value = 0;
        // The value is a four-byte integer at offset 8 of its slot; memcpy reads it without
        // needing an aligned address.
        std::memcpy(&value, &bytes[at + 8], sizeof value);
        if (value == 42) {
            // XOR with a non-zero mask is certain to change the byte. The value field still reads
            // 42, so only the sum can show the damage.
            bytes[at + 20] ^= 0x5a;
            ++damaged;
        }
    }
    // Just one slot holds 42, and the 41 returned below shows that the second put left the slot of
    // the first one intact.
    ASSERT_EQ(damaged, 1);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
    EXPECT_EQ(reopen(file), (Entries{{"coins", 41}}));

    // Bytes that were never a journal read as an empty one.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
    EXPECT_EQ(reopen(file), Entries{});
}

TEST(PrefsJournalTest, RefusesKeysItCannotHold) {
    test::TempDir dir;
    std::string why;
    auto j = PrefsJournal::open(dir / "j", why);
    ASSERT_TRUE(j);
    EXPECT_TRUE(j->put(std::string(PrefsJournal::MaxKey, 'k'), 1));
    EXPECT_FALSE(j->put(std::string(PrefsJournal::MaxKey + 1, 'k'), 1));
    // Counting starts at 1 for the long key stored above. "key 1" to "key 31" are then accepted
    // and "key 32" is refused, which leaves the count at 32.
    int taken = 1;
    while (j->put("key " + std::to_string(taken), taken))
        ++taken;
    EXPECT_EQ(taken, 32);
    // Keys already held still take new values.
    EXPECT_TRUE(j->put("key 1", 100));
    EXPECT_EQ(j->entries().size(), 32u);
    // Opening does not create missing folders.
    EXPECT_FALSE(PrefsJournal::open(dir / "no such folder" / "j", why));
    EXPECT_FALSE(why.empty());
}

// A second writer would clear or overwrite the first one's slots.
TEST(PrefsJournalTest, OnlyOneJournalHoldsAFileAtATime) {
    test::TempDir dir;
    std::string why;
    // This flag tells a file held by another journal from other reasons for a failed open.
    bool inUse = false;
    auto first = PrefsJournal::open(dir / "j", why, &inUse);
    ASSERT_TRUE(first);
    EXPECT_FALSE(inUse);
    first->put("coins", 9);
    EXPECT_FALSE(PrefsJournal::open(dir / "j", why, &inUse));
    EXPECT_TRUE(inUse);
    EXPECT_EQ(first->entries(), (Entries{{"coins", 9}}));
    // Destroying the first journal releases the file; its value is then read back by the second.
    first.reset();
    auto second = PrefsJournal::open(dir / "j", why, &inUse);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->entries(), (Entries{{"coins", 9}}));
}

} // namespace
