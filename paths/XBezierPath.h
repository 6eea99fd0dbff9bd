#pragma once

#include "paths/PathOverlay.h"
#include "platform/core/Component.h"

#include <vector>

namespace vx {

// A Bezier curve whose control points are its object's children, taken once.
class XBezierPath final : public Component {
public:
    // The control points: the children's world positions at init.
    std::vector<Vector3> positions;

    const char* typeName() const override { return "XBezierPath"; }
    void onStart() override { init(); }

    // Once only: takes every child's world position, in child order, and hides the child.
    void init();
    bool isInitialized() const { return _initialized; }
    // (0, 0, 0) before init.
    Vector3 calculatePosition(float t) const;

    // A wire sphere at every child and the curve over the children's current positions in 31
    // lines; nothing without children.
    void drawEditorOverlay(PathOverlay& out) const;

private:
    bool _initialized = false;
};

} // namespace vx
