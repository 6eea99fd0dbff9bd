#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vx {
class PrefsStore;
}

// The one way in to the game's persistent values: static access to the preferences store of the
// current engine, with defaults, additive and non-negative counters, raise-only writes, the reset
// of all progress and the catalogue of every persistent key.
//
// The store is the current engine's PrefsStore service. When that engine has none (a test or tool
// that never registered one), the first call opens the default store (PrefsStore::dataDir(): the
// VEXLORN_DATA_DIR variable, else the XDG data folder) and registers it with that engine, so the
// app, which knows the --data-dir flag, registers its own store before any gameplay code runs.
// Without any current engine, reads give their defaults and writes store nothing.
//
// Results report what is stored: if the store refuses a write, the counters return the value
// still stored (addValue) or false (addValueSafe, setIntIfBigger, setFloatIfBigger).
class GlobalData {
public:
    GlobalData() = delete;

    static inline int APP_ID = 1;
    static inline int MISSILE_MAX = 9;

    // Every key the game stores. Integer keys are read with the default 0; for the two switches 0
    // means on.
    static constexpr std::string_view KEY_CURRENT_LEVEL = "current_level";
    static constexpr std::string_view KEY_COINS = "coins";
    static constexpr std::string_view KEY_BEE_LEVEL = "bee_level";
    static constexpr std::string_view KEY_FLOWER_LEVEL = "flower_level";
    static constexpr std::string_view KEY_HIVE_LEVEL = "hive_level";
    static constexpr std::string_view KEY_LEVEL_FIRST_RUN = "level_first_run";
    static constexpr std::string_view KEY_ITEM_COST_LEVEL = "item_cost_level";
    static constexpr std::string_view KEY_PLAY_SOUND = "play_sound";
    static constexpr std::string_view KEY_PHONE_VIBRATE = "phone_vibrate";
    // Written only by resetData.
    static constexpr std::string_view KEY_GAME_LEVEL = "game_level";
    static constexpr std::string_view KEY_MISSILE_LEVEL = "missile_level";
    static constexpr std::string_view KEY_ROCKET_UNLOCK_PREFIX = "rocket_unlock_";
    static constexpr int ROCKET_UNLOCK_COUNT = 9;
    // "rocket_unlock_" followed by i in decimal.
    static std::string rocketUnlockKey(int i);

    static void setInt(std::string_view key, int val);
    static void setFloat(std::string_view key, float val);
    static void setString(std::string_view key, std::string_view val);
    static int intByKey(std::string_view key, int def);
    static float floatByKey(std::string_view key, float def);
    static std::string stringByKey(std::string_view key, std::string_view def);
    static bool hasKey(std::string_view key);
    static void deleteKey(std::string_view key);
    static void deleteAll();

    // stored (0 if absent) + v, stored and returned. Sums beyond the int range stop at its ends.
    static int addValue(std::string_view key, int v);
    // The same for a counter that changes many times a second (the coins a drain earns):
    // stored at once and safe from a killed process, committed to the file at a later frame end
    // (PrefsStore::setIntDeferred).
    static int addValueDeferred(std::string_view key, int v);
    // The spending operation: stores stored (0 if absent) + v only if that is >= 0.
    static bool addValueSafe(std::string_view key, int v);
    // Stores val only if the stored value (0 if absent) is smaller.
    static bool setIntIfBigger(std::string_view key, int val);
    static bool setFloatIfBigger(std::string_view key, float val);
    // Deletes every key, then stores the starting values of a new game, in one transaction.
    static void resetData();

    // The store behind every call; nullptr when there is no current engine.
    static vx::PrefsStore* store();

    // Random index sequences. A sequence registered under a key hands out 0 .. count - 1 once
    // per cycle in a freshly shuffled order (Utils::randomList on the engine's generator) and
    // keeps the index it handed out last under the same key in the store (-1 once a cycle
    // ended), so after a restart it resumes with that index and the indices that follow it in
    // the new shuffle. Registrations live in memory only and are made again at every start.
    class RandomIndexData {
    public:
        explicit RandomIndexData(int count) : count(count) {}
        int count;
        // Still to be handed out in this cycle, in order.
        std::vector<int> tmpList;
    };
    // Throws std::invalid_argument for a key already registered (that sequence stays as it was)
    // and for a count below 1, which would have no index to hand out.
    static void registerRandomKey(std::string_view key, int count);
    // 0 and one log line for a key never registered. A stored index the new cycle does not hold
    // (the count shrank since it was stored) is ignored: the cycle starts in full.
    static int getNextRandomIndex(std::string_view key);
    // The same permutation of 0 .. islandCount - 1 for every block of islandCount levels, drawn
    // from the shared generator started at the block number + 1230 and leaving the generator's
    // state as it was. Throws std::invalid_argument unless islandCount >= 1 and level >= 0.
    static int getIslandIdByLevel(int islandCount, int level);

private:
    static inline std::map<std::string, RandomIndexData, std::less<>> s_data;
    static inline bool s_warnedNoEngine = false;
};
