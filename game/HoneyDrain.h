#pragma once

#include "platform/core/Component.h"
#include "platform/fluid/FluidContact.h"

#include <vector>

namespace vx {

class FluidSystem;
class FluidSolver;
class FluidEmitter;
class FluidCollider;
class Text;

// The drain: a drop that touches killCollider is removed and earns one coin, shown by the
// number tip that sums coins while it floats.
class OnParticleCollision : public Component {
public:
    Ref<FluidSystem> solver;
    Ref<FluidEmitter> emitter;
    Ref<FluidCollider> killCollider;

    void onEnable() override;
    void onDisable() override;
    void Solver_OnCollision(const FluidSolver& sender, const std::vector<FluidContact>& contacts);
    int counter() const { return _counter; }

private:
    int _counter = 0;
    int _subscription = 0;
    Ref<FluidSystem> _subscribed;
};

// The coin display: follows the stored coins, checking twice a second.
class CoinsButton : public Component {
public:
    void onStart() override;
    void onUpdate() override;
    void updateUI();
    void onBtnClicked(GameObject*) {}

private:
    int _prevCoin = 0;
    float _waitTime = 0;
    Ref<Text> _label;
};

// A coin pickup that flies up and away once when touched.
class FlyCoin : public Component {
public:
    void onTriggerEnter(Collider& other) override;
    void flyToTop();
    bool isFlying() const { return _isflying; }

private:
    bool _isflying = false;
};

} // namespace vx
