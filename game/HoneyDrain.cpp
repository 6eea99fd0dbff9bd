/*
 * Turns drops reaching the drain into stored coins and shows the total. The collision component
 * listens to the fluid system while enabled and adds to KEY_COINS; the display is not told of this
 * but polls the same key. The flying pickup works apart from both: its first touch starts a tween,
 * whose end sends "onGetCoins" to the canvas and destroys the pickup.
 */
#include "game/HoneyDrain.h"

#include "data/GlobalData.h"
#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/fluid/FluidCollider.h"
#include "platform/fluid/FluidEmitter.h"
#include "platform/fluid/FluidSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "tween/Actions.h"
#include "util/Utils.h"

namespace vx {

VX_COMPONENT(OnParticleCollision) {
    t.field("solver", &OnParticleCollision::solver);
    t.field("emitter", &OnParticleCollision::emitter);
    t.field("killCollider", &OnParticleCollision::killCollider);
}

VX_COMPONENT(CoinsButton) {
    t.message("onBtnClicked", &CoinsButton::onBtnClicked);
}

VX_COMPONENT(FlyCoin) {}

void OnParticleCollision::onEnable() {
    FluidSystem* s = solver.get();
    if (!s) return;
    Ref<OnParticleCollision> self(this);
    // Kept apart from solver, so that onDisable unsubscribes from this system even if the field
    // has since been pointed at another.
    _subscribed = s;
    _subscription = s->collisionEvent().add(
        [self](const FluidSolver& sender, const std::vector<FluidContact>& contacts) {
            if (OnParticleCollision* d = self.get()) d->Solver_OnCollision(sender, contacts);
        });
}

void OnParticleCollision::onDisable() {
    if (FluidSystem* s = _subscribed.get()) s->collisionEvent().remove(_subscription);
    _subscribed = nullptr;
    _subscription = 0;
}

void OnParticleCollision::Solver_OnCollision(const FluidSolver&,
                                             const std::vector<FluidContact>& contacts) {
    FluidSystem* s = solver.get();
    if (!s) return;
    for (const FluidContact& c : contacts) {
        // A gap of 0.001 or more, or a NaN distance, does not count as touching.
        if (!(c.distance < 0.001f)) continue;
        FluidCollider* col = s->colliderOf(c.colliderIndex);
        if (!col || col != killCollider.get()) continue;
        if (FluidEmitter* e = emitter.get()) e->killBySolverIndex(c.particleIndex);
        // With a threshold of 1 every accepted contact pays, and the counter is back at 0
        // afterwards.
        if (++_counter >= 1) {
            _counter = 0;
            GlobalData::addValueDeferred(GlobalData::KEY_COINS, 1);
            Utils::showTipNumber("xxx", 1, 1, 0, false, "#000000", 0, -500);
            Utils::playAudio("sounds/coin", false, 0.5f);
        }
    }
}

void CoinsButton::onStart() {
    Transform* t = transform().find("title");
    _label = t ? t->gameObject().getComponent<Text>() : nullptr;
    _prevCoin = GlobalData::intByKey(GlobalData::KEY_COINS, 0);
    updateUI();
}

void CoinsButton::onUpdate() {
    // Starts at 0, so the first update checks at once; the frame that uses up the wait still
    // returns.
    if (_waitTime > 0) {
        _waitTime = std::max(0.0f, _waitTime - engine().time().deltaTime());
        return;
    }
    _waitTime = 0.5f;
    int coins = GlobalData::intByKey(GlobalData::KEY_COINS, 0);
    if (coins != _prevCoin) {
        _prevCoin = coins;
        updateUI();
    }
}

void CoinsButton::updateUI() {
    if (Text* label = _label.get()) label->setText(std::to_string(_prevCoin));
}

void FlyCoin::onTriggerEnter(Collider&) {
    if (_isflying) return;
    // Set before the tween starts and not cleared again, so a second touch cannot start a second
    // flight.
    _isflying = true;
    flyToTop();
}

void FlyCoin::flyToTop() {
    Actions* tween = gameObject().getComponent<Actions>();
    if (!tween) return;
    Vector3 p = transform().position();
    tween->moveFromPosition = p;
    tween->moveToPosition = p + Vector3{5, 10, 0};
    // The pickup may be gone when the tween ends, so the callback holds a Ref and checks it.
    Ref<GameObject> self(gameObject());
    tween->runAction(false, [self](Actions&) {
        if (Canvas* canvas = Utils::getCanvas()) canvas->gameObject().sendMessage("onGetCoins", 1);
        if (GameObject* go = self.get()) destroy(*go);
    });
}

} // namespace vx
