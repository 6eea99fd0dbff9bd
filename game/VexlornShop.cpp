// The upgrade shop of the level director: the three purchases and the price labels.
#include "data/GlobalData.h"
#include "game/Config.h"
#include "game/FlowerGround.h"
#include "game/Nest.h"
#include "game/VexlornMain.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"
#include "util/Utils.h"

namespace vx {

namespace {
constexpr int MaxFlowers = 100;

// Takes the price from the coins; false (and nothing changed) when the coins do not cover it.
bool pay(int price) {
    return GlobalData::addValueSafe(GlobalData::KEY_COINS, -price);
}
} // namespace

void VexlornMain::buyFlower() {
    FlowerGround* ground = _ground.get();
    if (ground && ground->getFlowerCount() >= MaxFlowers) return;
    if (!pay(Config::getFlowerCostMoney(-1))) return;
    if (ground) ground->addFlower();
    GlobalData::addValue(GlobalData::KEY_FLOWER_LEVEL, 1);
    Utils::playAudio("sounds/purchase");
    updateButtons();
}

void VexlornMain::buyHole() {
    if (!pay(Config::getHiveCostMoney(-1))) return;
    if (Nest* nest = _nest.get()) nest->openNextHole();
    GlobalData::addValue(GlobalData::KEY_HIVE_LEVEL, 1);
    Utils::playAudio("sounds/purchase");
    updateButtons();
}

void VexlornMain::buyBee() {
    if (!pay(Config::getBeeCostMoney(-1))) return;
    createOneBee();
    GlobalData::addValue(GlobalData::KEY_BEE_LEVEL, 1);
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
