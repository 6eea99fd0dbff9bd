#include "app/AutoPlayer.h"

#include "game/Bee.h"
#include "game/VexlornMain.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace vx::app {

namespace {
// Seconds between two of the player's actions, and between two boost taps.
constexpr double ActionGap = 0.3;
constexpr double TapGap = 5.0;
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

AutoPlayer::Want AutoPlayer::wanted() const {
    int wantFlower = 0, wantHole = 0;
    for (Bee* bee : engine_.scene().findObjectsOfType<Bee>()) {
        std::string b = bee->bubble();
        wantFlower += b == "flower";
        wantHole += b == "hive";
    }
    if (wantFlower == 0 && wantHole == 0) return Want::Bee;
    return wantFlower >= wantHole ? Want::Flower : Want::Hole;
}

void AutoPlayer::act() {
    const double now = engine_.time().time();
    if (now < nextAction_) return;
    nextAction_ = now + ActionGap;

    if (driver_.click("btn_next", false)) return;

    const char* button = "btn_bee";
    switch (wanted()) {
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
