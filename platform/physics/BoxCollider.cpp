/*
 * Stores a box's centre and full size and packs them into a geometry description; both setters
 * report the edit through geometryChanged(), so a collider already in a world gets its shape
 * rebuilt.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/assets/Registry.h"

namespace vx {

void BoxCollider::setCenter(Vector3 c) {
    center_ = c;
    geometryChanged();
}

void BoxCollider::setSize(Vector3 s) {
    size_ = s;
    geometryChanged();
}

ColliderGeometry BoxCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Box;
    g.center = center_;
    g.size = size_;
    return g;
}

VX_COMPONENT(BoxCollider) {
    t.base<Collider>();
    t.property("center", &BoxCollider::center, &BoxCollider::setCenter);
    t.property("size", &BoxCollider::size, &BoxCollider::setSize);
}

} // namespace vx
