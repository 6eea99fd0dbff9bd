/*
 * Reads and writes persistent values through the store that store() looks up on the current engine
 * at every call, so no store pointer is kept between calls. The counters read, add with
 * saturation, write back and report what the store accepted. Random sequences keep the rest of a
 * cycle in s_data and the last index in the store, and need registerRandomKey before
 * getNextRandomIndex. The island order keeps nothing: it is computed again from the level number.
 */
#include "data/GlobalData.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "util/Utils.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace {

// Plain int addition would overflow (undefined) or wrap a large balance to a negative one.
int saturatingAdd(int a, int b) {
    // The sum of two ints is exact in 64 bits: 2147483647 + 1 becomes 2147483648 and is then
    // clamped to 2147483647.
    int64_t sum = int64_t(a) + int64_t(b);
    return static_cast<int>(
        std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

vx::PrefsStore* GlobalData::store() {
    vx::Engine* engine = vx::Engine::current();
    if (!engine) {
        // Every read and write passes through here, so the flag limits the warning to one per
        // process.
        if (!s_warnedNoEngine) {
            vx::Log::warning("GlobalData: no engine is running; persistent values are not stored");
            s_warnedNoEngine = true;
        }
        return nullptr;
    }
    return &engine->getOrAddService<vx::PrefsStore>();
}

std::string GlobalData::rocketUnlockKey(int i) {
    return std::string(KEY_ROCKET_UNLOCK_PREFIX) + std::to_string(i);
}

// A refused write goes unreported here, unlike in the counters and the raise-only writes.
void GlobalData::setInt(std::string_view key, int val) {
    if (vx::PrefsStore* s = store()) s->setInt(key, val);
}

void GlobalData::setFloat(std::string_view key, float val) {
    if (vx::PrefsStore* s = store()) s->setFloat(key, val);
}

void GlobalData::setString(std::string_view key, std::string_view val) {
    if (vx::PrefsStore* s = store()) s->setString(key, val);
}

int GlobalData::intByKey(std::string_view key, int def) {
    vx::PrefsStore* s = store();
    return s ? s->getInt(key, def) : def;
}

float GlobalData::floatByKey(std::string_view key, float def) {
    vx::PrefsStore* s = store();
    return s ? s->getFloat(key, def) : def;
}

std::string GlobalData::stringByKey(std::string_view key, std::string_view def) {
    vx::PrefsStore* s = store();
    return s ? s->getString(key, def) : std::string(def);
}

bool GlobalData::hasKey(std::string_view key) {
    vx::PrefsStore* s = store();
    return s && s->hasKey(key);
}

void GlobalData::deleteKey(std::string_view key) {
    if (vx::PrefsStore* s = store()) s->deleteKey(key);
}

void GlobalData::deleteAll() {
    if (vx::PrefsStore* s = store()) s->deleteAll();
}

int GlobalData::addValue(std::string_view key, int v) {
    vx::PrefsStore* s = store();
    if (!s) return 0;
    int next = saturatingAdd(s->getInt(key, 0), v);
    return s->setInt(key, next) ? next : s->getInt(key, 0);
}

int GlobalData::addValueDeferred(std::string_view key, int v) {
    vx::PrefsStore* s = store();
    if (!s) return 0;
    int next = saturatingAdd(s->getInt(key, 0), v);
    return s->setIntDeferred(key, next) ? next : s->getInt(key, 0);
}

bool GlobalData::addValueSafe(std::string_view key, int v) {
    vx::PrefsStore* s = store();
    if (!s) return false;
    int next = saturatingAdd(s->getInt(key, 0), v);
    // A negative sum ends the expression before the write: with 30 stored, v = -50 returns false
    // and leaves 30, while v = -30 stores 0.
    return next >= 0 && s->setInt(key, next);
}

bool GlobalData::setIntIfBigger(std::string_view key, int val) {
    vx::PrefsStore* s = store();
    // An equal value is not written and gives false. As an absent key counts as 0, a val of 0 or
    // less is not stored under a new key.
    return s && s->getInt(key, 0) < val && s->setInt(key, val);
}

bool GlobalData::setFloatIfBigger(std::string_view key, float val) {
    vx::PrefsStore* s = store();
    return s && s->getFloat(key, 0.0f) < val && s->setFloat(key, val);
}

void GlobalData::resetData() {
    vx::PrefsStore* s = store();
    if (!s) return;
    // One transaction: a crash part-way must not leave a store with the progress deleted but the
    // starting values missing.
    s->batch([s] {
        // Has to come first, or it would remove the starting values written below.
        s->deleteAll();
        s->setInt(KEY_GAME_LEVEL, 29);
        s->setInt(KEY_MISSILE_LEVEL, 0);
        for (int i = 0; i < ROCKET_UNLOCK_COUNT; ++i)
            s->setInt(rocketUnlockKey(i), 1);
        s->setInt(KEY_COINS, 0);
        s->setInt(rocketUnlockKey(0), 1);
    });
}

void GlobalData::registerRandomKey(std::string_view key, int count) {
    if (count < 1)
        throw std::invalid_argument("GlobalData.registerRandomKey(" + std::string(key) +
                                    "): count " + std::to_string(count) + " is below 1");
    if (!s_data.try_emplace(std::string(key), count).second)
        throw std::invalid_argument("GlobalData.registerRandomKey(" + std::string(key) +
                                    "): the key is already registered");
}

int GlobalData::getNextRandomIndex(std::string_view key) {
    // The map's std::less<> comparator lets the lookup use the string_view without building a
    // string.
    auto it = s_data.find(key);
    if (it == s_data.end()) {
        vx::Log::info("Do you forget call GlobalData.RegisterRandomKey(" + std::string(key) +
                      ") first?");
        return 0;
    }
    RandomIndexData& e = it->second;
    if (e.tmpList.empty()) {
        std::vector<int> cycle;
        for (int i = 0; i < e.count; ++i)
            cycle.push_back(i);
        e.tmpList = vx::Utils::randomList(cycle);
        // Resumes a cycle cut short by a restart; an index this cycle cannot hold is ignored, as
        // dropping up to it would empty the cycle and start another one forever.
        int resume = intByKey(key, -1);
        // With a new shuffle of 2, 0, 3, 1 and a stored 3, the 2 and 0 are dropped, 3 is handed
        // out again and 1 ends the cycle. A stored -1 is not found, so the cycle stays whole.
        auto at = std::find(e.tmpList.begin(), e.tmpList.end(), resume);
        if (resume >= 0 && at != e.tmpList.end()) e.tmpList.erase(e.tmpList.begin(), at);
    }
    int x = e.tmpList.front();
    e.tmpList.erase(e.tmpList.begin());
    // The last index of a cycle is replaced by -1; if it stayed in the store, the next refill
    // would drop everything shuffled ahead of it.
    setInt(key, e.tmpList.empty() ? -1 : x);
    return x;
}

namespace {

// Puts the shared generator back as it was, also when the shuffle throws.
class RandomStateGuard {
public:
    explicit RandomStateGuard(vx::Random& random) : random_(random), saved_(random.state()) {}
    ~RandomStateGuard() { random_.setState(saved_); }
    // A copy would restore the saved state a second time and rewind whatever was drawn in between.
    RandomStateGuard(const RandomStateGuard&) = delete;
    RandomStateGuard& operator=(const RandomStateGuard&) = delete;

private:
    // Held by reference, so the generator must outlive the guard.
    vx::Random& random_;
    vx::Random::State saved_;
};

} // namespace

int GlobalData::getIslandIdByLevel(int islandCount, int level) {
    // A count of 0 would divide by zero below, and a negative level could index before the start
    // of order.
    if (islandCount < 1 || level < 0)
        throw std::invalid_argument("GlobalData.getIslandIdByLevel(" + std::to_string(islandCount) +
                                    ", " + std::to_string(level) +
                                    "): needs islandCount >= 1 and level >= 0");
    vx::Engine* engine = vx::Engine::current();
    if (!engine) throw std::logic_error("GlobalData.getIslandIdByLevel: no engine is running");
    std::vector<int> islands;
    for (int i = 0; i < islandCount; ++i)
        islands.push_back(i);
    std::vector<int> order;
    {
        // Must be built before initState, or it would save the reseeded state and restore that.
        RandomStateGuard guard(engine->random());
        // Integer division numbers the blocks: with 5 islands, levels 10 to 14 are block 2 and
        // share the seed 1232. Level 12 takes position 12 % 5 = 2 of that order, so no two levels
        // of a block get the same island.
        engine->random().initState(static_cast<uint32_t>(level / islandCount + 1230));
        order = vx::Utils::randomList(islands);
    }
    return order[level % islandCount];
}
