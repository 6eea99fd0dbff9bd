#pragma once

#include "platform/physics/Collider.h"

namespace vx {

// A sphere; under non-uniform scale its radius follows the largest axis.
class SphereCollider final : public Collider {
public:
    const char* typeName() const override { return "SphereCollider"; }

    Vector3 center() const { return center_; }
    void setCenter(Vector3 c);
    float radius() const { return radius_; }
    void setRadius(float r);

    ColliderGeometry geometry() const override;

private:
    Vector3 center_;
    float radius_ = 0.5f;
};

} // namespace vx
