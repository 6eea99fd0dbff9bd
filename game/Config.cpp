/*
 * Derives each upgrade price from the number already bought: a count of 3 makes the next bee, hole
 * or flower cost 4.
 */
#include "game/Config.h"

#include "data/GlobalData.h"

namespace vx {

namespace {
int countPrice(std::string_view key, int level) {
    if (level == -1) level = GlobalData::intByKey(key, 0);
    return level + 1;
}
} // namespace

int Config::getBeeCostMoney(int level) {
    return countPrice(GlobalData::KEY_BEE_LEVEL, level);
}
int Config::getHiveCostMoney(int level) {
    return countPrice(GlobalData::KEY_HIVE_LEVEL, level);
}
int Config::getFlowerCostMoney(int level) {
    return countPrice(GlobalData::KEY_FLOWER_LEVEL, level);
}

int Config::getItemCostMoney(int level) {
    // This mode has a flat price, so the store is not read; otherwise level 2 costs 210.
    if (GAME_PLAY == 1) return 10;
    if (level == -1) level = GlobalData::intByKey(GlobalData::KEY_ITEM_COST_LEVEL, 0);
    return level * 100 + 10;
}

} // namespace vx
