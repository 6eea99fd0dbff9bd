/*
 * Holds a capsule's centre, radius, height and axis and packs them into a geometry description.
 * Each setter ends in geometryChanged(), which reaches the world only while the collider is in
 * one.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/assets/Registry.h"

#include <algorithm>

namespace vx {

void CapsuleCollider::setCenter(Vector3 c) {
    center_ = c;
    geometryChanged();
}

void CapsuleCollider::setRadius(float r) {
    radius_ = r;
    geometryChanged();
}

void CapsuleCollider::setHeight(float h) {
    height_ = h;
    geometryChanged();
}

void CapsuleCollider::setDirection(int axis) {
    // An axis out of range is pulled to the nearest valid one: 5 becomes 2 (z) and -1 becomes 0
    // (x), so geometry() reports 0, 1 or 2.
    direction_ = std::clamp(axis, 0, 2);
    geometryChanged();
}

ColliderGeometry CapsuleCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Capsule;
    g.center = center_;
    g.radius = radius_;
    g.height = height_;
    g.direction = direction_;
    return g;
}

VX_COMPONENT(CapsuleCollider) {
    t.base<Collider>();
    t.property("center", &CapsuleCollider::center, &CapsuleCollider::setCenter);
    t.property("radius", &CapsuleCollider::radius, &CapsuleCollider::setRadius);
    t.property("height", &CapsuleCollider::height, &CapsuleCollider::setHeight);
    t.property("direction", &CapsuleCollider::direction, &CapsuleCollider::setDirection);
}

} // namespace vx
