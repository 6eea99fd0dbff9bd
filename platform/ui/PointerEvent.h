#pragma once

#include "platform/core/Ref.h"
#include "platform/core/Vector.h"

namespace vx {

class Camera;
class GameObject;

// One pointer press as the event system follows it from going down to going up.
struct PointerEvent {
    // Pixels, origin bottom-left.
    Vector2 position;
    Vector2 pressPosition;
    // Movement since the last event.
    Vector2 delta;
    int button = 0;
    // The topmost UI element under the pointer at this event.
    Ref<GameObject> hit;
    // The object that took the press (a pointer handler) and the one that takes a drag.
    Ref<GameObject> pointerPress;
    Ref<GameObject> pointerDrag;
    // The camera the pressed element's canvas is seen through (none for overlay).
    Ref<Camera> pressCamera;
    bool dragging = false;
    // Cleared once a drag takes the press over: the release is then no click.
    bool eligibleForClick = false;
};

// Components that take presses: the first object from the element under the pointer up its
// parents that has an active, enabled one takes the press, and all of its handlers get it.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(PointerEvent&) {}
    virtual void onPointerUp(PointerEvent&) {}
    // Released over the same object that took the press.
    virtual void onPointerClick(PointerEvent&) {}
};

// Components that take drags, found the same way from the element pressed; a drag begins once
// the pointer has moved the event system's drag threshold from where it went down.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onBeginDrag(PointerEvent&) {}
    virtual void onDrag(PointerEvent&) {}
    virtual void onEndDrag(PointerEvent&) {}
};

} // namespace vx
