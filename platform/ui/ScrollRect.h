#pragma once

#include "platform/core/Component.h"
#include "platform/core/RectTransform.h"
#include "platform/core/Ref.h"
#include "platform/ui/PointerEvent.h"

namespace vx {

// A viewport over a larger content rectangle, moved by dragging. Clamped movement keeps the
// content covering the viewport; content smaller than the viewport sits at its top-left.
class ScrollRect final : public Component, public DragHandler {
public:
    enum class MovementType { Unrestricted, Clamped };

    Ref<RectTransform> content;
    // The visible area; this object's own rectangle when not set.
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Clamped;

    RectTransform* viewRect() const;
    // 0 at the left / bottom end of the content, 1 at the right / top end.
    Vector2 normalizedPosition() const;
    void setNormalizedPosition(Vector2 p);
    // Moves the content by a distance in the viewport's local units along the enabled axes.
    void scrollBy(Vector2 delta);

    void onBeginDrag(PointerEvent& e) override;
    void onDrag(PointerEvent& e) override;

private:
    // The content's extent in the viewport's local space.
    Rect contentInView() const;
    void moveContent(Vector2 viewDelta);
    void clamp();
    bool pointerInView(const PointerEvent& e, Vector2& local) const;

    Vector2 lastPointer_;
};

} // namespace vx
