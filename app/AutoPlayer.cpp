#include "app/AutoPlayer.h"

#include "game/Bee.h"
#include "game/Flower.h"
#include "game/VexlornMain.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace vx::app {

namespace {
// Seconds between two of the player's actions, and between two boost taps.
constexpr double ActionGap = 0.3;
constexpr double TapGap = 2.5;
} // namespace

bool AutoPlayer::affordable(const char* button, std::string* text) const {
    Button* b = driver_.findButton(button, false);
    if (!b) return false;
    Transform* t = b->transform().find("coins/title");
    Text* label = t ? t->gameObject().getComponent<Text>() : nullptr;
    if (!label) return false;
    if (text) *text = label->text();
    return label->color() != Color::red();
}

int AutoPlayer::visibleHoles() const {
    GameObject* level = engine_.scene().find("World/level_parent/level");
    return level ? static_cast<int>(level->getComponentsInChildren<NestHole>().size()) : 0;
}

AutoPlayer::Want AutoPlayer::wanted() const {
    int wantFlower = 0, wantHole = 0;
    GameObject* bees = engine_.scene().find("World/level_parent/level/bees_parent");
    for (Transform* t : bees ? bees->transform().children() : std::vector<Transform*>{}) {
        Bee* bee = t->gameObject().getComponent<Bee>();
        std::string b = bee ? bee->bubble() : "";
        wantFlower += b == "flower";
        wantHole += b == "hive";
    }
    if (hiveFull_) wantHole = 0;
    if (wantFlower == 0 && wantHole == 0) return Want::Bee;
    return wantFlower >= wantHole ? Want::Flower : Want::Hole;
}

void AutoPlayer::act() {
    const double now = engine_.time().time();
    if (now < nextAction_) return;
    nextAction_ = now + ActionGap;

    if (holesBeforeBuy_ >= 0) {
        hiveFull_ = visibleHoles() <= holesBeforeBuy_;
        holesBeforeBuy_ = -1;
    }
    if (driver_.click("btn_next", false)) {
        hiveFull_ = false;
        return;
    }

    // With every price red no choice can buy anything: the bees need not be looked at.
    const bool anyAffordable =
        affordable("btn_bee") || affordable("btn_flower") || affordable("btn_nest");
    const char* button = "btn_bee";
    switch (anyAffordable ? wanted() : Want::Bee) {
    case Want::Flower:
        button = "btn_flower";
        break;
    case Want::Hole:
        button = "btn_nest";
        break;
    default:
        break;
    }
    // Clicks that leave the price unchanged were refused (a full field): buy bees instead.
    std::string price;
    if (affordable(button, &price)) {
        refusals_ = (lastBought_ == button && lastPrice_ == price) ? refusals_ + 1 : 0;
        if (refusals_ >= 3) button = "btn_bee";
    }
    if (affordable(button, &price) && driver_.click(button, false)) {
        if (std::string_view(button) == "btn_nest") holesBeforeBuy_ = visibleHoles();
        lastBought_ = button;
        lastPrice_ = price;
        return;
    }
    if (now >= nextTap_) {
        nextTap_ = now + TapGap;
        // The middle of the playfield, clear of the shop and the labels.
        const Screen& s = engine_.screen();
        driver_.tap({s.width * 0.5f, s.height * 0.55f});
    }
}

} // namespace vx::app
