/*
 * Checks the prices Config derives from a count, where -1 means the count stored in GlobalData.
 */
#include "GameFixture.h"

#include "data/GlobalData.h"
#include "game/Config.h"

using namespace vx;

namespace {

class ConfigTest : public test::GameTest {
protected:
    // GAME_PLAY is static and would change the item price in later tests.
    void TearDown() override {
        Config::GAME_PLAY = 0;
        GameTest::TearDown();
    }
};

TEST_F(ConfigTest, PricesAreOneMoreThanTheCountOwned) {
    // Nothing is stored yet, so the count is 0 and the price 1.
    EXPECT_EQ(Config::getBeeCostMoney(-1), 1);
    GlobalData::setInt("bee_level", 4);
    GlobalData::setInt("hive_level", 0);
    GlobalData::setInt("flower_level", 99);
    EXPECT_EQ(Config::getBeeCostMoney(-1), 5);
    EXPECT_EQ(Config::getHiveCostMoney(-1), 1);
    EXPECT_EQ(Config::getFlowerCostMoney(-1), 100);
    EXPECT_EQ(Config::getBeeCostMoney(7), 8);
}

TEST_F(ConfigTest, ItemPrice) {
    GlobalData::setInt("item_cost_level", 2);
    // 10 plus 100 for each level: 10 + 2 * 100 = 210.
    EXPECT_EQ(Config::getItemCostMoney(-1), 210);
    EXPECT_EQ(Config::getItemCostMoney(0), 10);
    Config::GAME_PLAY = 1;
    EXPECT_EQ(Config::getItemCostMoney(-1), 10);
    EXPECT_EQ(Config::getItemCostMoney(5), 10);
}

} // namespace
