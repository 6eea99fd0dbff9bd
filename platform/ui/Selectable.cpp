/*
 * Registers the control's two data fields by name; pressed and selected state stays unregistered.
 */
#include "platform/ui/Selectable.h"

#include "platform/assets/Registry.h"

namespace vx {

VX_COMPONENT(Selectable) {
    t.field("interactable", &Selectable::interactable);
    t.field("targetGraphic", &Selectable::targetGraphic);
}

} // namespace vx
