/*
 * Runs a button's listeners only while it is interactable, and registers the component's fields.
 */
#include "platform/ui/Button.h"

#include "platform/assets/Registry.h"

namespace vx {

bool Button::click() {
    if (!isInteractable()) return false;
    onClick.invoke();
    return true;
}

VX_COMPONENT(Button) {
    t.base<Selectable>();
    t.field("onClick", &Button::onClick);
}

} // namespace vx
