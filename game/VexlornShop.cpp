// The upgrade shop of the level director: the three purchases and the price labels.
#include "data/GlobalData.h"
#include "game/Config.h"
#include "game/FlowerGround.h"
#include "game/Nest.h"
#include "game/VexlornMain.h"
#include "platform/core/GameObject.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Text.h"
#include "util/Utils.h"

namespace vx {

namespace {
constexpr int MaxFlowers = 100;

// Takes the price from the coins and counts the purchase under countKey, in one commit: a kill
// between the two would take the coins for nothing. False (and nothing changed) when the coins
// do not cover the price or the store refuses the change.
bool pay(int price, std::string_view countKey) {
    PrefsStore* store = GlobalData::store();
    // A price the coins do not cover costs no transaction.
    if (!store || store->getInt(GlobalData::KEY_COINS, 0) < price) return false;
    bool paid = false;
    const bool committed = store->batch([&] {
        paid = GlobalData::addValueSafe(GlobalData::KEY_COINS, -price);
        if (paid) GlobalData::addValue(countKey, 1);
    });
    return committed && paid;
}
} // namespace

void VexlornMain::buyFlower() {
    FlowerGround* ground = _ground.get();
    if (ground && ground->getFlowerCount() >= MaxFlowers) return;
    if (!pay(Config::getFlowerCostMoney(-1), GlobalData::KEY_FLOWER_LEVEL)) return;
    if (ground) ground->addFlower();
    Utils::playAudio("sounds/purchase");
    updateButtons();
}

void VexlornMain::buyHole() {
    if (!pay(Config::getHiveCostMoney(-1), GlobalData::KEY_HIVE_LEVEL)) return;
    if (Nest* nest = _nest.get()) nest->openNextHole();
    Utils::playAudio("sounds/purchase");
    updateButtons();
}

void VexlornMain::buyBee() {
    if (!pay(Config::getBeeCostMoney(-1), GlobalData::KEY_BEE_LEVEL)) return;
    createOneBee();
    Utils::playAudio("sounds/purchase");
    updateButtons();
}

void VexlornMain::updateButtons() {
    const int coins = GlobalData::intByKey(GlobalData::KEY_COINS, 0);
    struct Label {
        const char* path;
        int price;
    } labels[] = {
        {"buttons/btn_bee/coins/title", Config::getBeeCostMoney(-1)},
        {"buttons/btn_nest/coins/title", Config::getHiveCostMoney(-1)},
        {"buttons/btn_flower/coins/title", Config::getFlowerCostMoney(-1)},
    };
    for (const Label& l : labels) {
        Transform* t = transform().find(l.path);
        Text* text = t ? t->gameObject().getComponent<Text>() : nullptr;
        if (!text) continue;
        text->setText(std::to_string(l.price));
        text->setColor(l.price > coins ? Color::red() : Color::white());
    }
}

} // namespace vx
