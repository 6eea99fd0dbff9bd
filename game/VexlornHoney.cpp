// The honey drop a bee asks for at its hive hole.
#include "game/VexlornMain.h"
#include "platform/fluid/FluidEmitter.h"
#include "platform/fluid/FluidSystem.h"

namespace vx {

void VexlornMain::emitOneParticle(Vector3 position, Color clr) {
    FluidEmitter* e = emitter.get();
    FluidSystem* fluid = e ? e->fluid() : nullptr;
    if (!fluid) return;
    const float offset = static_cast<float>(engine().random().range(0, 100));
    // A negative result means no particle was emitted, so there is nothing to place.
    if (e->emitParticle(offset, 0) < 0) return;
    // The new particle is the last active one: with 40 active, its solver index is in entry 39.
    const int index = e->solverIndices()[static_cast<size_t>(e->activeParticleCount() - 1)];
    FluidSolver& solver = fluid->solver();
    Vector3 local = fluid->toSolver(position);
    const Vector4 p{local, 0};
    solver.positions()[static_cast<size_t>(index)] = p;
    // Both arrays get the same point, so the drop carries no movement over from where it was
    // emitted.
    solver.startPositions()[static_cast<size_t>(index)] = p;
    solver.colors()[static_cast<size_t>(index)] = Color32::from(clr);
}

} // namespace vx
