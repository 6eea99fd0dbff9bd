/*
 * Exposes the fields of both renderer components by name, looks up the emitter beside a particle
 * renderer, and fills a camera's slot list.
 */
#include "platform/fluid/FluidRenderers.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/fluid/FluidEmitter.h"

namespace vx {

VX_COMPONENT(ParticleRenderer) {
    t.field("radiusScale", &ParticleRenderer::radiusScale);
}

VX_COMPONENT(FluidRenderer) {
    t.field("particleRenderers", &FluidRenderer::particleRenderers);
}

FluidEmitter* ParticleRenderer::emitter() const {
    return gameObject().getComponent<FluidEmitter>();
}

void FluidRenderer::setSlot(int index, ParticleRenderer* renderer) {
    if (index < 0) return;
    // Skipped slots become empty references: index 3 on a one-slot list grows it to four.
    if (index >= static_cast<int>(particleRenderers.size()))
        particleRenderers.resize(static_cast<size_t>(index) + 1);
    particleRenderers[static_cast<size_t>(index)] = renderer;
}

} // namespace vx
