/*
 * Registers the two claimable components and binds their reference fields by name.
 */
#include "game/Flower.h"

#include "game/Bee.h"
#include "platform/assets/Registry.h"

namespace vx {

VX_COMPONENT(Flower) {
    t.field("bee", &Flower::bee);
    t.field("top", &Flower::top);
}

VX_COMPONENT(NestHole) {
    t.field("bee", &NestHole::bee);
}

} // namespace vx
