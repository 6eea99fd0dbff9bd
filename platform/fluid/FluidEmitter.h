#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"

#include <vector>

namespace vx {

class FluidSystem;

// Emits particles into a fluid system from its object: along a line of `width` on its local X
// axis (an emission offset picks the point), moving along its local Y axis at `speed`. Keeps its
// own particles' solver indices in emission order.
class FluidEmitter : public Component {
public:
    float width = 0.5f;
    float speed = 0;
    // Emission offsets wrap at this many points along the line.
    int slots = 100;
    Color color = Color::white();
    Ref<FluidSystem> system;

    // One particle, `offset` selecting its point on the line, placed `dt` seconds along its
    // velocity. Returns its position in this emitter's list, or -1 when the solver is full.
    int emitParticle(float offset, float dt);
    // Kills the particle at a position of this emitter's list; out of range is a no-op.
    bool killParticle(int index);
    // Kills the particle with this solver index if it is one of this emitter's.
    bool killBySolverIndex(int solverIndex);
    int activeParticleCount() const { return static_cast<int>(indices_.size()); }
    const std::vector<int>& solverIndices() const { return indices_; }
    // Position in this emitter's list of a solver index; -1 when not one of its particles.
    int listIndexOf(int solverIndex) const;
    FluidSystem* fluid() const;

    void onDestroy() override;

private:
    std::vector<int> indices_;
    mutable Ref<FluidSystem> resolved_;
};

} // namespace vx
