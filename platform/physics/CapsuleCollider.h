#pragma once

#include "platform/physics/Collider.h"

namespace vx {

// A capsule along one local axis; height is end to end, caps included.
class CapsuleCollider final : public Collider {
public:
    const char* typeName() const override { return "CapsuleCollider"; }

    Vector3 center() const { return center_; }
    void setCenter(Vector3 c);
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    // 0 = x, 1 = y, 2 = z.
    int direction() const { return direction_; }
    void setDirection(int axis);

    ColliderGeometry geometry() const override;

private:
    Vector3 center_;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

} // namespace vx
