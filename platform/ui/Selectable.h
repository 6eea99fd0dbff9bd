#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEvent.h"

namespace vx {

// A UI control the pointer can press and the event system can select. A control that is not
// interactable still takes the presses that reach it (so they do not fall through to what
// lies behind) but does nothing with them.
class Selectable : public Component, public PointerHandler {
public:
    bool interactable = true;
    // The graphic that shows the control's state (its background image, usually).
    Ref<Graphic> targetGraphic;

    bool isInteractable() const { return interactable && isActiveAndEnabled(); }
    // Held down by the pointer right now.
    bool isPressed() const { return pressed_; }
    bool isSelected() const { return selected_; }

    virtual void onSelect() { selected_ = true; }
    virtual void onDeselect() { selected_ = false; }

    void onPointerDown(PointerEvent&) override { pressed_ = isInteractable(); }
    void onPointerUp(PointerEvent&) override { pressed_ = false; }
    void onDisable() override { pressed_ = false; }

protected:
    Selectable() = default;

private:
    bool pressed_ = false;
    bool selected_ = false;
};

} // namespace vx
