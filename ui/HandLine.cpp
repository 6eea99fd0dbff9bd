/*
 * Draws a line from where the pointer went down to where it is now. Input only moves the two
 * markers; stretchLine then reads their positions back and lays the line between them, so the
 * markers must be moved before it in a frame.
 */
#include "ui/HandLine.h"

#include "platform/assets/Registry.h"
#include "ui/HintPointer.h"

namespace vx {

namespace {
void moveTo(const Ref<RectTransform>& marker, Vector2 p) {
    if (RectTransform* m = marker.get()) m->setLocalPosition({p.x, p.y, 0});
}
} // namespace

VX_COMPONENT(HandLine) {
    t.field("anchor1", &HandLine::anchor1);
    t.field("anchor2", &HandLine::anchor2);
    t.field("line", &HandLine::line);
}

void HandLine::onStart() {
    Transform& self = transform();
    if (!anchor1) anchor1 = rectChild(self, "point1");
    if (!anchor2) anchor2 = rectChild(self, "point2");
    if (!line) line = rectChild(self, "line");
    setAnchorVisabled(false);
}

void HandLine::setAnchorVisabled(bool visibaled) {
    setShown(anchor1, visibaled);
    setShown(anchor2, visibaled);
    setShown(line, visibaled);
}

void HandLine::onUpdate() {
    const Input& in = engine().input();
    if (in.getMouseButtonDown(0)) {
        const Vector2 p = pointerInOwnRect(*this);
        moveTo(anchor1, p);
        moveTo(anchor2, p);
        setAnchorVisabled(true);
    }
    if (in.getMouseButton(0)) moveTo(anchor2, pointerInOwnRect(*this));
    // A press and release within one frame passes through all three branches, and the line ends up
    // hidden.
    if (in.getMouseButtonUp(0)) {
        moveTo(anchor2, pointerInOwnRect(*this));
        setAnchorVisabled(false);
    }
    stretchLine();
}

void HandLine::stretchLine() {
    RectTransform* a = anchor1.get();
    RectTransform* b = anchor2.get();
    RectTransform* l = line.get();
    if (!a || !b || !l) return;
    const Vector3 from = a->localPosition();
    l->setLocalPosition(from);
    const Vector3 v = b->localPosition() - from;
    const float len = v.magnitude();
    // A zero vector turns the line back to no rotation.
    l->setRight(len > 1e-5f ? v / len : Vector3::zero());
    // Markers at (0, 0) and (30, 40) give a length of 50 and the direction (0.6, 0.8).
    l->setSizeWithCurrentAnchors(RectAxis::Horizontal, len);
}

} // namespace vx
