#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Transform.h"

namespace vx {

enum class RectAxis { Horizontal = 0, Vertical = 1 };

// A transform laid out in its parent's rectangle: anchors (fractions of the parent rectangle),
// a pivot (fraction of its own), the pivot's offset from the anchor reference point, and a size
// delta (size beyond what the anchors span).
class RectTransform : public Transform {
public:
    RectTransform() { isRect_ = true; }
    const char* typeName() const override { return "RectTransform"; }

    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    void setAnchorMin(Vector2 v);
    void setAnchorMax(Vector2 v);
    void setAnchors(Vector2 min, Vector2 max);
    void setPivot(Vector2 v);
    void setAnchoredPosition(Vector2 v);
    void setSizeDelta(Vector2 v);
    void setAnchoredPosition3D(Vector3 v);
    Vector3 anchoredPosition3D() const {
        return {anchoredPosition_.x, anchoredPosition_.y, localPosition_.z};
    }

    // Offsets of the lower-left and upper-right corners from their anchors.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void setOffsetMin(Vector2 v);
    void setOffsetMax(Vector2 v);

    // Own rectangle in own local space (origin at the pivot).
    Rect rect() const;
    Vector2 size() const;
    void setSizeWithCurrentAnchors(RectAxis axis, float size);
    // Corners in local / world space: bottom-left, top-left, top-right, bottom-right.
    void getLocalCorners(Vector3 out[4]) const;
    void getWorldCorners(Vector3 out[4]) const;

    // The pivot's position in the parent's local space.
    Vector2 localPivotPosition() const;
    void setLocalPivotPosition(Vector2 p);

private:
    Vector2 parentSize() const;
    Vector2 anchorReference() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_;
    Vector2 sizeDelta_{100, 100};
};

} // namespace vx
