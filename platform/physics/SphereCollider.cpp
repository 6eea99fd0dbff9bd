/*
 * Holds a sphere's centre and radius and describes them as ColliderGeometry. Each setter stores
 * its value before calling geometryChanged, so a call to geometry() from there on sees the new
 * one.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/assets/Registry.h"

namespace vx {

void SphereCollider::setCenter(Vector3 c) {
    center_ = c;
    geometryChanged();
}

void SphereCollider::setRadius(float r) {
    radius_ = r;
    geometryChanged();
}

ColliderGeometry SphereCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Sphere;
    g.center = center_;
    g.radius = radius_;
    return g;
}

VX_COMPONENT(SphereCollider) {
    t.base<Collider>();
    t.property("center", &SphereCollider::center, &SphereCollider::setCenter);
    t.property("radius", &SphereCollider::radius, &SphereCollider::setRadius);
}

} // namespace vx
