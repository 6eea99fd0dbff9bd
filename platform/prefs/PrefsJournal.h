#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vx {

// Integer values written since the store's last commit, kept in a one-page file mapped shared
// beside the store. A store to shared mapped memory is in the kernel's page cache the moment it
// is made, so a process killed right after a write loses nothing, with no system call per write.
// Like the store's own WAL commits, an OS crash or power cut may drop the newest values.
//
// Each key owns two slots written in turn and each slot carries a checksum: a write cut short
// leaves the key's previous value readable in its other slot.
class PrefsJournal {
public:
    // The longest key a slot holds.
    static constexpr size_t MaxKey = 47;
    // One value as laid out in the file.
    struct Slot;

    // Maps file, creating it when absent; nullptr (and why) when it cannot be made or mapped, or
    // when another journal holds it (inUse then): two writers would overwrite each other's slots.
    static std::unique_ptr<PrefsJournal> open(const std::filesystem::path& file, std::string& why,
                                              bool* inUse = nullptr);
    ~PrefsJournal();
    PrefsJournal(const PrefsJournal&) = delete;
    PrefsJournal& operator=(const PrefsJournal&) = delete;

    // false when the key is too long or every slot pair is taken; nothing is written then.
    bool put(std::string_view key, int value);
    // The newest intact value of each key, in the order the keys were first written.
    std::vector<std::pair<std::string, int>> entries() const;
    bool empty() const { return keys_.empty(); }
    // Forgets every value, once they are committed to the store.
    void clear();

private:
    PrefsJournal(int fd, Slot* slots);
    void load();

    // Open for its lock, which the system drops with the process.
    int fd_;
    Slot* slots_;
    uint64_t nextSeq_ = 1;
    struct KeySlots {
        int pair;
        // The slot of the pair written last (0 or 1).
        int last;
    };
    std::unordered_map<std::string, KeySlots> keys_;
    std::vector<std::string> order_;
    // One bit per slot pair, set while a key owns it.
    uint32_t pairsUsed_ = 0;
};

} // namespace vx
