/*
 * Derives a rectangle from its parent's on demand, with nothing cached here: size and rect climb
 * through the parents that are rects, and any other parent counts as zero-sized. Position is kept
 * relative to an anchor point, which localPivotPosition and its setter convert to and from the
 * parent's space. The layout setters call markDirty after storing; setLocalPivotPosition only
 * stores.
 */
#include "platform/core/RectTransform.h"

namespace vx {

Vector2 RectTransform::parentSize() const {
    const Transform* p = parent();
    if (p && p->isRect()) return static_cast<const RectTransform*>(p)->size();
    return {0, 0};
}

Vector2 RectTransform::size() const {
    Vector2 ps = parentSize();
    // With a parent 800 wide, anchors at 0.25 and 0.75 and a delta of 20, the width is 420. Where
    // the anchors coincide, the delta is the whole size.
    return {ps.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
            ps.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
}

Rect RectTransform::rect() const {
    Vector2 s = size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// The point of the anchor rectangle at the pivot's fractions, in the parent's local space.
Vector2 RectTransform::anchorReference() const {
    // Without a rect parent, all anchors fall on the parent's origin.
    Rect pr{0, 0, 0, 0};
    const Transform* p = parent();
    if (p && p->isRect()) pr = static_cast<const RectTransform*>(p)->rect();
    Vector2 amin{pr.x + pr.width * anchorMin_.x, pr.y + pr.height * anchorMin_.y};
    Vector2 amax{pr.x + pr.width * anchorMax_.x, pr.y + pr.height * anchorMax_.y};
    return {amin.x + (amax.x - amin.x) * pivot_.x, amin.y + (amax.y - amin.y) * pivot_.y};
}

Vector2 RectTransform::localPivotPosition() const {
    return anchorReference() + anchoredPosition_;
}

void RectTransform::setLocalPivotPosition(Vector2 p) {
    anchoredPosition_ = p - anchorReference();
}

void RectTransform::setAnchorMin(Vector2 v) {
    anchorMin_ = v;
    markDirty();
}
void RectTransform::setAnchorMax(Vector2 v) {
    anchorMax_ = v;
    markDirty();
}
void RectTransform::setAnchors(Vector2 mn, Vector2 mx) {
    anchorMin_ = mn;
    anchorMax_ = mx;
    markDirty();
}
void RectTransform::setPivot(Vector2 v) {
    pivot_ = v;
    markDirty();
}
void RectTransform::setAnchoredPosition(Vector2 v) {
    anchoredPosition_ = v;
    markDirty();
}
void RectTransform::setAnchoredPosition3D(Vector3 v) {
    anchoredPosition_ = {v.x, v.y};
    // Depth takes no part in the layout, so it goes straight into the base transform's position.
    localPosition_.z = v.z;
    markDirty();
}
void RectTransform::setSizeDelta(Vector2 v) {
    sizeDelta_ = v;
    markDirty();
}

Vector2 RectTransform::offsetMin() const {
    // The anchor span cancels out, leaving only the pivot's share of the delta.
    return anchoredPosition_ - Vector2::scale(sizeDelta_, pivot_);
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition_ + Vector2::scale(sizeDelta_, Vector2::one() - pivot_);
}

void RectTransform::setOffsetMin(Vector2 v) {
    Vector2 offset = v - offsetMin();
    sizeDelta_ -= offset;
    // Shifting the pivot by this share keeps the upper-right corner still. With pivot 0.5,
    // position 0 and delta 100, moving the minimum from -50 to -30 gives delta 80 and position 10,
    // so the maximum stays at 50.
    anchoredPosition_ += Vector2::scale(offset, Vector2::one() - pivot_);
    markDirty();
}

void RectTransform::setOffsetMax(Vector2 v) {
    Vector2 offset = v - offsetMax();
    sizeDelta_ += offset;
    // The mirror case: the pivot's own share keeps the lower-left corner still.
    anchoredPosition_ += Vector2::scale(offset, pivot_);
    markDirty();
}

void RectTransform::setSizeWithCurrentAnchors(RectAxis axis, float s) {
    int i = static_cast<int>(axis);
    Vector2 ps = parentSize();
    // Solves size() for the delta using the parent's present size, so with anchors apart a later
    // parent resize still changes the result.
    sizeDelta_[i] = s - ps[i] * (anchorMax_[i] - anchorMin_[i]);
    markDirty();
}

void RectTransform::getLocalCorners(Vector3 out[4]) const {
    Rect r = rect();
    out[0] = {r.xMin(), r.yMin(), 0};
    out[1] = {r.xMin(), r.yMax(), 0};
    out[2] = {r.xMax(), r.yMax(), 0};
    out[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::getWorldCorners(Vector3 out[4]) const {
    getLocalCorners(out);
    // The local corners already in out are transformed in place.
    const Matrix4x4& m = localToWorldMatrix();
    for (int i = 0; i < 4; ++i)
        out[i] = m.multiplyPoint3x4(out[i]);
}

} // namespace vx
