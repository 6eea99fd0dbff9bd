#pragma once

#include "platform/physics/Collider.h"

namespace vx {

// An oriented box: centre and full size in the object's local space.
class BoxCollider final : public Collider {
public:
    const char* typeName() const override { return "BoxCollider"; }

    Vector3 center() const { return center_; }
    void setCenter(Vector3 c);
    Vector3 size() const { return size_; }
    void setSize(Vector3 s);

    ColliderGeometry geometry() const override;

private:
    Vector3 center_;
    Vector3 size_{1, 1, 1};
};

} // namespace vx
