/*
 * Spawns particles in a fluid system's solver and remembers their solver indices, so that they can
 * be killed by list position or by solver index. Each call finds its system through fluid, and
 * positions and velocities are converted to the system's local space before they reach the solver.
 */
#include "platform/fluid/FluidEmitter.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/fluid/FluidSystem.h"

#include <algorithm>
#include <cmath>

namespace vx {

VX_COMPONENT(FluidEmitter) {
    t.field("width", &FluidEmitter::width);
    t.field("speed", &FluidEmitter::speed);
    t.field("slots", &FluidEmitter::slots);
    t.field("color", &FluidEmitter::color);
    t.field("system", &FluidEmitter::system);
}

FluidSystem* FluidEmitter::fluid() const {
    if (FluidSystem* s = system.get()) return s;
    // An explicitly set system wins on every call; the ancestor search is repeated only while it
    // has no live result.
    if (!resolved_) resolved_ = gameObject().getComponentInParent<FluidSystem>(true);
    return resolved_.get();
}

int FluidEmitter::emitParticle(float offset, float dt) {
    FluidSystem* s = fluid();
    if (!s) return -1;
    const int n = std::max(1, slots);
    float slot = std::fmod(std::fabs(offset), static_cast<float>(n));
    // With 5 slots, an offset of 7.3 wraps to 2.3 and floors to 2, so t is 2/4, the middle of the
    // line. A single slot also sits in the middle, which avoids dividing by 0.
    float t = n > 1 ? std::floor(slot) / static_cast<float>(n - 1) : 0.5f;
    Vector3 world = transform().transformPoint({(t - 0.5f) * width, 0, 0});
    Vector3 velocity = transform().up() * speed;
    Vector3 local = s->toSolver(world + velocity * dt);
    Vector3 localVel = s->transform().inverseTransformDirection(velocity);
    auto index = s->solver().emit(local, localVel, color);
    if (!index) return -1;
    indices_.push_back(*index);
    return static_cast<int>(indices_.size()) - 1;
}

bool FluidEmitter::killParticle(int index) {
    if (index < 0 || index >= static_cast<int>(indices_.size())) return false;
    if (FluidSystem* s = fluid()) s->solver().kill(indices_[static_cast<size_t>(index)]);
    // Later entries move down by one, so positions returned earlier by emitParticle no longer hold
    // for them.
    indices_.erase(indices_.begin() + index);
    return true;
}

int FluidEmitter::listIndexOf(int solverIndex) const {
    auto it = std::find(indices_.begin(), indices_.end(), solverIndex);
    return it == indices_.end() ? -1 : static_cast<int>(it - indices_.begin());
}

bool FluidEmitter::killBySolverIndex(int solverIndex) {
    // An index that is not in the list arrives as -1, which killParticle rejects with false.
    return killParticle(listIndexOf(solverIndex));
}

void FluidEmitter::onDestroy() {
    // A system that is itself being destroyed is left alone, and only the list is cleared.
    if (FluidSystem* s = fluid(); s && !s->isDestroying())
        for (int i : indices_)
            s->solver().kill(i);
    indices_.clear();
}

} // namespace vx
