#pragma once

namespace vx {

// The game's static switches and the upgrade price formulas. A level of -1 stands for the count
// kept in the preferences store.
class Config {
public:
    Config() = delete;

    static inline bool DEBUG_MODE = true;
    static inline int GAME_PLAY = 0;
    static inline bool FOR_VIDEO = true;
    static inline bool ITEM_NO_ROTATERS = false;
    static inline bool ITEM_HIDE_TEXT = true;
    // False keeps the bees' speech bubbles hidden.
    static inline bool SHOW_BUBBEL = true;

    static int getBeeCostMoney(int level);
    static int getHiveCostMoney(int level);
    static int getFlowerCostMoney(int level);
    static int getItemCostMoney(int level);
};

} // namespace vx
