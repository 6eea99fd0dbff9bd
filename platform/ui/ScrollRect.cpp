/*
 * Scrolls a content rectangle inside a view by dragging, by a delta or to a normalized position.
 * All three end in scrollBy(), which moves the content and then lets clamp() pull it back.
 * Measurements and deltas are in the view's local space, and moveContent() converts them for the
 * content's parent. The content's position is the only scroll state; lastPointer_ merely links one
 * drag event to the next.
 */
#include "platform/ui/ScrollRect.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectConversion.h"

#include <cmath>

namespace vx {

VX_ENUM(ScrollRect::MovementType, {{"Unrestricted", ScrollRect::MovementType::Unrestricted},
                                   {"Clamped", ScrollRect::MovementType::Clamped}})

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.get()) return v;
    Transform& t = transform();
    return t.isRect() ? static_cast<RectTransform*>(&t) : nullptr;
}

Rect ScrollRect::contentInView() const {
    // Needs both content and a view and tests neither; scrollBy() and the normalized position
    // methods return early without them.
    const RectTransform* view = viewRect();
    const RectTransform* c = content.get();
    Vector3 corners[4];
    c->getWorldCorners(corners);
    // Starts inverted so that the first corner replaces both bounds. The result is the box around
    // all four corners, so rotated content is measured by its enclosing box.
    Vector2 mn{INFINITY, INFINITY}, mx{-INFINITY, -INFINITY};
    for (const Vector3& w : corners) {
        Vector3 p = view->inverseTransformPoint(w);
        mn = Vector2::min(mn, p.xy());
        mx = Vector2::max(mx, p.xy());
    }
    return Rect::minMax(mn.x, mn.y, mx.x, mx.y);
}

void ScrollRect::moveContent(Vector2 viewDelta) {
    RectTransform* c = content.get();
    const Transform* parent = c->parent();
    // The delta goes from view space through world space to the parent's space, where the anchored
    // position is applied; view and parent may be scaled or rotated differently.
    Vector3 world = viewRect()->transformVector({viewDelta.x, viewDelta.y, 0});
    Vector3 local = parent ? parent->inverseTransformVector(world) : world;
    c->setAnchoredPosition(c->anchoredPosition() + local.xy());
}

void ScrollRect::clamp() {
    if (movementType != MovementType::Clamped) return;
    Rect view = viewRect()->rect();
    Rect have = contentInView();
    // The correction that brings the content back. With a view from 0 to 100 and content from -150
    // to 50, the right edge falls short, so fix.x is 50 and the content ends at -100 to 100.
    Vector2 fix;
    // Horizontal: a narrow content sits at the left; a wide one covers the view.
    if (have.width <= view.width)
        fix.x = view.xMin() - have.xMin();
    else if (have.xMin() > view.xMin())
        fix.x = view.xMin() - have.xMin();
    else if (have.xMax() < view.xMax())
        fix.x = view.xMax() - have.xMax();
    // Vertical: a short content sits at the top.
    if (have.height <= view.height)
        fix.y = view.yMax() - have.yMax();
    else if (have.yMax() < view.yMax())
        fix.y = view.yMax() - have.yMax();
    else if (have.yMin() > view.yMin())
        fix.y = view.yMin() - have.yMin();
    // A locked axis is not corrected either, even where the content lies out of bounds.
    if (!horizontal) fix.x = 0;
    if (!vertical) fix.y = 0;
    if (fix.x != 0.0f || fix.y != 0.0f) moveContent(fix);
}

void ScrollRect::scrollBy(Vector2 delta) {
    if (!content || !viewRect()) return;
    if (!horizontal) delta.x = 0;
    if (!vertical) delta.y = 0;
    moveContent(delta);
    // Must follow the move, since it measures the content where it now lies.
    clamp();
}

Vector2 ScrollRect::normalizedPosition() const {
    if (!content || !viewRect()) return {0, 0};
    Rect view = viewRect()->rect();
    Rect have = contentInView();
    // 0 shows the left or bottom end, 1 the right or top: a view from 0 to 100 over content from
    // -50 to 150 gives 50 / 100 = 0.5. Content that fits takes whenFits, which avoids dividing by
    // zero at equal sizes and matches where clamp() rests it, left and top.
    auto axis = [](float viewMin, float viewSize, float minV, float size, float whenFits) {
        return size > viewSize ? (viewMin - minV) / (size - viewSize) : whenFits;
    };
    return {axis(view.xMin(), view.width, have.xMin(), have.width, 0.0f),
            axis(view.yMin(), view.height, have.yMin(), have.height, 1.0f)};
}

void ScrollRect::setNormalizedPosition(Vector2 p) {
    if (!content || !viewRect()) return;
    Rect view = viewRect()->rect();
    Rect have = contentInView();
    // Solves the formula of normalizedPosition() for the content's minimum: with p.x = 0.25, a
    // view from 0 to 100 and content from 0 to 200, delta.x is -25.
    Vector2 delta;
    if (have.width > view.width)
        delta.x = view.xMin() - p.x * (have.width - view.width) - have.xMin();
    if (have.height > view.height)
        delta.y = view.yMin() - p.y * (have.height - view.height) - have.yMin();
    // Going through scrollBy() leaves locked axes alone and, when Clamped, stops a p outside [0,
    // 1] at the content's edge.
    scrollBy(delta);
}

bool ScrollRect::pointerInView(const PointerEvent& e, Vector2& local) const {
    const RectTransform* view = viewRect();
    // Asks only where the pointer meets the view's plane, not whether it is inside the rectangle,
    // so a drag carries on beyond the view's edges.
    return view && RectConversion::screenPointToLocalPointInRectangle(*view, e.position,
                                                                      e.pressCamera.get(), local);
}

void ScrollRect::onBeginDrag(PointerEvent& e) {
    pointerInView(e, lastPointer_);
}

void ScrollRect::onDrag(PointerEvent& e) {
    Vector2 now;
    if (!pointerInView(e, now)) return;
    scrollBy(now - lastPointer_);
    // Updated even when clamp() held the content back, so reversing a drag past the end moves the
    // content at once.
    lastPointer_ = now;
}

VX_COMPONENT(ScrollRect) {
    t.field("content", &ScrollRect::content);
    t.field("viewport", &ScrollRect::viewport);
    t.field("horizontal", &ScrollRect::horizontal);
    t.field("vertical", &ScrollRect::vertical);
    t.field("movementType", &ScrollRect::movementType);
}

} // namespace vx
