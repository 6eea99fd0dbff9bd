#pragma once

#include "platform/assets/EventList.h"
#include "platform/ui/Selectable.h"

namespace vx {

// Runs its click listeners, in the order they were added (scene-data listeners first), when a
// press and a release on it make a click.
class Button final : public Selectable {
public:
    EventList<> onClick;

    // A click from code (a script, a test): the listeners run when the button is active,
    // enabled and interactable. Returns whether they ran.
    bool click();

    void onPointerClick(PointerEvent&) override { click(); }
};

} // namespace vx
