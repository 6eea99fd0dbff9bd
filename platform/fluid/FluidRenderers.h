#pragma once

#include "platform/core/Component.h"

#include <vector>

namespace vx {

class FluidEmitter;

// Draws an emitter's particles (on the emitter's object) as a smooth liquid.
class ParticleRenderer : public Component {
public:
    // Radius of a drawn particle as a multiple of the solver's particle spacing.
    float radiusScale = 1.6f;
    FluidEmitter* emitter() const;
};

// On a camera's object: the particle renderers this camera draws, by slot.
class FluidRenderer : public Component {
public:
    std::vector<Ref<ParticleRenderer>> particleRenderers{Ref<ParticleRenderer>()};
    void setSlot(int index, ParticleRenderer* renderer);
};

} // namespace vx
