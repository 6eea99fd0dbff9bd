/*
 * Keeps integers by string key in a 4096-byte file mapped into memory, so a put writes straight to
 * the mapping. Each key owns a pair of neighbouring slots that are written in turn, which leaves
 * the previous value intact while the new one is being stored. Opening locks the file, and load()
 * then rebuilds the key index from the slots whose checksums match, taking the higher sequence
 * number in each pair.
 */
#include "platform/prefs/PrefsJournal.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

struct PrefsJournal::Slot {
    // 0: empty.
    uint64_t seq;
    int32_t value;
    // Over everything else in the slot; a slot whose sum does not match is ignored.
    uint32_t check;
    uint8_t keyLength;
    char key[MaxKey];
};
// The struct is the file format itself: another size would shift the slots and break kFileSize.
static_assert(sizeof(PrefsJournal::Slot) == 64);

namespace {

constexpr size_t kSlots = 64;
constexpr size_t kFileSize = kSlots * 64;
// One bit of PrefsJournal::pairsUsed_ per pair.
static_assert(kSlots / 2 == 32);

template <class T> uint64_t mix(uint64_t h, const T& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    for (size_t i = 0; i < sizeof v; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

uint32_t checksum(uint64_t seq, int32_t value, std::string_view key) {
    // The starting value marks the slot as ours, so stray bytes do not pass for a value.
    uint64_t h = 0xcbf29ce484222325ull ^ 0x56585046ull;
    h = mix(h, seq);
    h = mix(h, value);
    h = mix(h, static_cast<uint8_t>(key.size()));
    for (char c : key)
        h = mix(h, c);
    auto sum = static_cast<uint32_t>(h ^ (h >> 32));
    // Zero is kept out of the results because put() stores it to mark a slot invalid.
    return sum ? sum : 1;
}

// The length is tested before the key is viewed, so a corrupt length cannot make the checksum read
// past the array.
bool intact(const PrefsJournal::Slot& s) {
    return s.seq != 0 && s.keyLength <= PrefsJournal::MaxKey &&
           s.check == checksum(s.seq, s.value, std::string_view(s.key, s.keyLength));
}

} // namespace

std::unique_ptr<PrefsJournal> PrefsJournal::open(const std::filesystem::path& file,
                                                 std::string& why, bool* inUse) {
    if (inUse) *inUse = false;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    // The lock belongs to this open descriptor, so a second open fails even within the same
    // process. LOCK_NB makes it fail at once rather than wait.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        why = busy ? "in use by another store of the same file" : std::strerror(errno);
        if (inUse) *inUse = busy;
        ::close(fd);
        return nullptr;
    }
    struct stat st {};
    void* map = MAP_FAILED;
    // A new file grows from 0 to 4096 zero bytes, which read as empty slots.
    if (fstat(fd, &st) != 0 ||
        (st.st_size != static_cast<off_t>(kFileSize) && ftruncate(fd, kFileSize) != 0)) {
        why = std::strerror(errno);
    } else {
        map = mmap(nullptr, kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) why = std::strerror(errno);
    }
    if (map == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<PrefsJournal> j(new PrefsJournal(fd, static_cast<Slot*>(map)));
    j->load();
    return j;
}

PrefsJournal::PrefsJournal(int fd, Slot* slots) : fd_(fd), slots_(slots) {}

PrefsJournal::~PrefsJournal() {
    // Unmapped first, since closing the descriptor gives up the lock and lets another store in.
    munmap(slots_, kFileSize);
    ::close(fd_);
}

void PrefsJournal::load() {
    for (int pair = 0; pair < static_cast<int>(kSlots / 2); ++pair) {
        const Slot& a = slots_[2 * pair];
        const Slot& b = slots_[2 * pair + 1];
        const bool okA = intact(a), okB = intact(b);
        if (!okA && !okB) continue;
        // With sequence numbers 5 and 8 both intact, slot 1 wins and nextSeq_ becomes at least 9;
        // if slot 1 is damaged, slot 0 wins.
        const int last = okA && (!okB || a.seq > b.seq) ? 0 : 1;
        const Slot& s = slots_[2 * pair + last];
        std::string key(s.key, s.keyLength);
        nextSeq_ = std::max(nextSeq_, std::max(okA ? a.seq : 0, okB ? b.seq : 0) + 1);
        // If two pairs hold the same key, the lower pair is kept and the other stays free.
        if (keys_.try_emplace(key, KeySlots{pair, last}).second) {
            order_.push_back(std::move(key));
            pairsUsed_ |= 1u << pair;
        }
    }
}

bool PrefsJournal::put(std::string_view key, int value) {
    if (key.size() > MaxKey) return false;
    auto it = keys_.find(std::string(key));
    if (it == keys_.end()) {
        // With all 32 pairs taken a new key is refused, though known keys can still be updated.
        // Otherwise the lowest clear bit is chosen: 0b1011 gives pair 2.
        if (~pairsUsed_ == 0) return false;
        // Only clear() frees a pair.
        const int pair = std::countr_one(pairsUsed_);
        pairsUsed_ |= 1u << pair;
        it = keys_.emplace(std::string(key), KeySlots{pair, 1}).first;
        order_.emplace_back(key);
    }
    KeySlots& k = it->second;
    const int next = 1 - k.last;
    Slot& s = slots_[2 * k.pair + next];
    // Invalid first, sum last: a process killed in between leaves this slot unreadable and the
    // pair's other slot, the previous value, in force.
    s.check = 0;
    // Stops the compiler from moving the field writes above the zeroed sum. Writes to a shared
    // mapping survive a killed process, so their order matters.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    s.seq = nextSeq_++;
    s.value = value;
    s.keyLength = static_cast<uint8_t>(key.size());
    std::memcpy(s.key, key.data(), key.size());
    std::atomic_signal_fence(std::memory_order_seq_cst);
    s.check = checksum(s.seq, s.value, key);
    k.last = next;
    return true;
}

std::vector<std::pair<std::string, int>> PrefsJournal::entries() const {
    std::vector<std::pair<std::string, int>> out;
    out.reserve(order_.size());
    for (const std::string& key : order_) {
        const KeySlots& k = keys_.at(key);
        out.emplace_back(key, slots_[2 * k.pair + k.last].value);
    }
    return out;
}

// Zeroed slots have sequence number 0 and so count as empty. nextSeq_ is not reset, and later
// writes go on counting upwards.
void PrefsJournal::clear() {
    if (keys_.empty()) return;
    std::memset(static_cast<void*>(slots_), 0, kFileSize);
    keys_.clear();
    order_.clear();
    pairsUsed_ = 0;
}

} // namespace vx
