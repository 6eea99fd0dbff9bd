#pragma once

#include <string>
#include <string_view>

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
    // The spending operation: stores stored (0 if absent) + v only if that is >= 0.
    static bool addValueSafe(std::string_view key, int v);
    // Stores val only if the stored value (0 if absent) is smaller.
    static bool setIntIfBigger(std::string_view key, int val);
    static bool setFloatIfBigger(std::string_view key, float val);
    // Deletes every key, then stores the starting values of a new game, in one transaction.
    static void resetData();

    // The store behind every call; nullptr when there is no current engine.
    static vx::PrefsStore* store();

private:
    static inline bool s_warnedNoEngine = false;
};
