// Simulation objects of colliders and bodies: shapes, placement, mass data.

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/detail/PhysicsState.h"

#include <algorithm>
#include <cmath>

namespace vx::detail {

namespace {

// Below this a shape would vanish; Bullet needs some volume.
constexpr float MinExtent = 1e-4f;
// Bullet's default collision margin; small shapes get a proportionally smaller one.
constexpr float DefaultMargin = 0.04f;

Vector3 absv(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// Builds the box, sphere or capsule for the given world scale. Negative scales are mirrored away
// by absv, since Bullet extents must be positive. Meshes fall through to the empty shape, because
// buildShape sends them to meshShape instead.
std::unique_ptr<btCollisionShape> primitiveShape(const ColliderGeometry& g, Vector3 scale) {
    scale = absv(scale);
    switch (g.kind) {
    case ColliderGeometry::Kind::Box: {
        Vector3 he = Vector3::scale(absv(g.size), scale) * 0.5f;
        he = Vector3::max(he, Vector3(MinExtent, MinExtent, MinExtent));
        // With half extents (1, 1, 0.05) the margin becomes 0.01; from a smallest half extent of
        // 0.2 upward the default 0.04 applies.
        auto box = std::make_unique<btBoxShape>(toBt(he));
        // The margin sits inside a box; it must stay well below the smallest half extent.
        box->setMargin(std::min(DefaultMargin, 0.2f * std::min({he.x, he.y, he.z})));
        return box;
    }
    case ColliderGeometry::Kind::Sphere: {
        // A sphere can't be squashed, so the largest axis scale wins: radius 0.5 at scale (1, 3,
        // 2) gives 1.5.
        float r = std::fabs(g.radius) * std::max({scale.x, scale.y, scale.z});
        return std::make_unique<btSphereShape>(std::max(r, MinExtent));
    }
    case ColliderGeometry::Kind::Capsule: {
        const int d = std::clamp(g.direction, 0, 2);
        // The two axes other than d widen the capsule, the axis d lengthens it. With direction 1,
        // radius 0.5, height 2 and scale (1, 3, 1), r stays 0.5, h becomes 6 and the cap centres
        // lie 5 apart. If h is less than 2r the distance clamps to 0 and a ball remains.
        const float across = std::max(scale[(d + 1) % 3], scale[(d + 2) % 3]);
        const float r = std::max(std::fabs(g.radius) * across, MinExtent);
        const float h = std::fabs(g.height) * scale[d];
        // Bullet's height is the distance between the cap centres.
        const float between = std::max(0.0f, h - 2.0f * r);
        if (d == 0) return std::make_unique<btCapsuleShapeX>(r, between);
        if (d == 2) return std::make_unique<btCapsuleShapeZ>(r, between);
        return std::make_unique<btCapsuleShape>(r, between);
    }
    case ColliderGeometry::Kind::Mesh:
        break;
    }
    return std::make_unique<btEmptyShape>();
}

// Volume of the bounding box, not of the shape itself. rebuildBody uses it only as a weight
// between parts, so a rough value is enough.
float volumeOf(const btCollisionShape& shape) {
    btVector3 mn, mx;
    shape.getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 d = mx - mn;
    return std::max(0.0f, d.x() * d.y() * d.z());
}

// Exact on purpose: a tiny change counts as movement, and callers that must ignore rounding in the
// scale check that separately.
bool sameMatrix(const Matrix4x4& a, const Matrix4x4& b) {
    return std::equal(std::begin(a.m), std::end(a.m), std::begin(b.m));
}

} // namespace

btTransform objectPose(const Transform& t) {
    return pose(t.position(), t.rotation());
}

// The centre goes through the full transform, so scale moves it: centre (1, 0, 0) under scale 2
// lies 2 units from the position. The pose itself carries no scale, because that is already baked
// into the shape.
btTransform colliderPose(const Collider& c) {
    const Transform& t = c.transform();
    const Vector3 center = c.geometry().center;
    if (center.x == 0 && center.y == 0 && center.z == 0) return objectPose(t);
    return pose(t.transformPoint(center), t.rotation());
}

// Reads s.part to choose between triangles and hull, so that flag must be right before the call.
// It replaces only the shape in the state; putting it on a Bullet object is a separate step.
void WorldImpl::buildShape(Collider& c) {
    ColliderState& s = st(c);
    const Vector3 scale = c.transform().lossyScale();
    const ColliderGeometry g = c.geometry();
    if (g.kind == ColliderGeometry::Kind::Mesh) {
        const auto& mc = static_cast<const MeshCollider&>(c);
        // Triangles only on an object of their own; inside a dynamic body a mesh is its hull.
        if (s.part && !g.convex && mc.sharedMesh() && !s.warnedHull) {
            s.warnedHull = true;
            Log::warning("mesh collider on '" + c.gameObject().name() +
                         "' is not convex but its body is dynamic: simulated as its hull");
        }
        s.shape = meshShape(mc, scale, g.convex || s.part);
    } else {
        s.shape = primitiveShape(g, scale);
    }
    // The scale the shape was built for; syncTransforms compares against it to decide whether
    // moving is enough or a new shape is needed.
    s.shapeScale = scale;
    s.placed = c.transform().localToWorldMatrix();
}

// The object keeps raw pointers to the shape and the tag in the collider's state, so buildShape
// has to run first and both must outlive the object.
void WorldImpl::addOwnObject(Collider& c) {
    ColliderState& s = st(c);
    s.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *s.object;
    o.setCollisionShape(s.shape.get());
    o.setUserPointer(&s.tag);
    int flags =
        s.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    // An object that follows a body must keep being tested while the body moves.
    if (s.body) o.forceActivationState(DISABLE_DEACTIVATION);
    o.setWorldTransform(colliderPose(c));
    // Bullet takes group and mask at insertion. Remembering the layer lets syncTransforms notice a
    // change and insert the object again.
    s.filterLayer = c.gameObject().layer();
    world.addCollisionObject(&o, groupOf(s.filterLayer), maskOf(s.filterLayer));
}

void WorldImpl::removeOwnObject(Collider& c) {
    ColliderState& s = st(c);
    if (!s.object) return;
    // Out of the world before it is freed, or Bullet would keep a dangling pointer.
    world.removeCollisionObject(s.object.get());
    s.object.reset();
}

void WorldImpl::placeOwnObject(Collider& c) {
    ColliderState& s = st(c);
    if (!s.object) return;
    s.object->setWorldTransform(colliderPose(c));
    // Refreshes the broadphase bounds at once, so queries find the object at its new place before
    // the next step.
    world.updateSingleAabb(s.object.get());
    s.placed = c.transform().localToWorldMatrix();
}

// Pushes the component's settings into the Bullet body. It needs the final collision shape in
// place, since the inertia is computed from it.
void WorldImpl::configureBody(Rigidbody& b) {
    BodyState& s = st(b);
    btRigidBody& rb = *s.body;
    const bool kinematic = b.isKinematic_;
    const float mass = kinematic ? 0.0f : b.mass_;
    btVector3 inertia(0, 0, 0);
    if (!kinematic) {
        // Without colliders there is no shape to measure. A solid ball has 2/5 m r², which for r =
        // 0.5 is 0.1 m, so mass 2 gives 0.2 on each axis.
        const btCollisionShape* shape = rb.getCollisionShape();
        if (!shape || shape == s.empty.get())
            inertia = btVector3(1, 1, 1) * (0.1f * mass); // a half-unit ball's
        else
            shape->calculateLocalInertia(mass, inertia);
    }
    rb.setMassProps(mass, inertia);
    // Zero mass marks a Bullet body static; a kinematic one must stay on the moving list.
    int flags = rb.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);
    rb.updateInertiaTensor();

    // Adding a body hands it the world's gravity unless the flag forbids it, so the flag must be
    // set before readdBody. setGravity multiplies by the mass and therefore follows setMassProps.
    if (b.useGravity_ && !kinematic) {
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(world.getGravity());
    } else {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
    const uint32_t k = b.constraints_;
    rb.setLinearFactor(btVector3(k & FreezePositionX ? 0.f : 1.f, k & FreezePositionY ? 0.f : 1.f,
                                 k & FreezePositionZ ? 0.f : 1.f));
    rb.setAngularFactor(btVector3(k & FreezeRotationX ? 0.f : 1.f, k & FreezeRotationY ? 0.f : 1.f,
                                  k & FreezeRotationZ ? 0.f : 1.f));
    // The factors only filter later changes; velocity already present on a frozen axis has to be
    // removed here.
    rb.setLinearVelocity(rb.getLinearVelocity() * rb.getLinearFactor());
    rb.setAngularVelocity(rb.getAngularVelocity() * rb.getAngularFactor());
    if (kinematic) {
        rb.forceActivationState(DISABLE_DEACTIVATION);
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
    } else if (rb.getActivationState() == DISABLE_DEACTIVATION) {
        rb.forceActivationState(ACTIVE_TAG);
    }
}

void WorldImpl::readdBody(Rigidbody& b) {
    BodyState& s = st(b);
    if (s.inWorld) world.removeRigidBody(s.body.get());
    s.filterLayer = b.gameObject().layer();
    world.addRigidBody(s.body.get(), groupOf(s.filterLayer), maskOf(s.filterLayer));
    s.inWorld = true;
}

// Recomputes part placements, shape and centre of mass, then configures and inserts the body
// again. The body leaves the world first because its old compound is freed while it still points
// to it.
void WorldImpl::rebuildBody(Rigidbody& b) {
    BodyState& s = st(b);
    if (s.inWorld) {
        world.removeRigidBody(s.body.get());
        s.inWorld = false;
    }
    btRigidBody& rb = *s.body;
    const btTransform objPose = objectPose(b.transform());
    const btTransform toObject = objPose.inverse();
    for (Collider* c : s.parts)
        st(*c).inBody = toObject * colliderPose(*c);

    s.compound.reset();
    btCollisionShape* shape = s.empty.get();
    s.com = btVector3(0, 0, 0);
    if (s.parts.size() == 1 &&
        st(*s.parts[0]).inBody.getRotation().angleShortestPath(btQuaternion::getIdentity()) <
            1e-6f) {
        // One unrotated shape needs no compound: the body sits at its centre.
        shape = st(*s.parts[0]).shape.get();
        s.com = st(*s.parts[0]).inBody.getOrigin();
    } else if (!s.parts.empty()) {
        // Centre of mass as the volume-weighted mean of the part origins: volumes 1 at x = 0 and 2
        // at x = 3 give x = 2. With no volume at all it stays at the object's origin.
        btVector3 sum(0, 0, 0);
        float total = 0;
        for (Collider* c : s.parts) {
            const float v = volumeOf(*st(*c).shape);
            sum += st(*c).inBody.getOrigin() * v;
            total += v;
        }
        if (total > 0) s.com = sum / total;
        s.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.parts.size()));
        // Children are added in the order of s.parts, so child index i is part i.
        for (Collider* c : s.parts)
            s.compound->addChildShape(s.comShift(-1) * st(*c).inBody, st(*c).shape.get());
        shape = s.compound.get();
    }
    rb.setCollisionShape(shape);
    // Bullet puts a body's origin at its centre of mass, so the object's pose is shifted by com.
    // The interpolation pose gets the same value, or a kinematic body would read the jump as
    // velocity.
    const btTransform bodyPose = objPose * s.comShift(1);
    rb.setWorldTransform(bodyPose);
    rb.setInterpolationWorldTransform(bodyPose);
    s.placed = b.transform().localToWorldMatrix();
    configureBody(b);
    readdBody(b);
    if (!b.isKinematic_) rb.activate(true);
    s.shapeDirty = false;
    markJointsOf(b);
}

void WorldImpl::flushDirty() {
    if (dirtyBodies.empty()) return;
    // Taken out first, so that marks made during a rebuild land in a new list. A body listed twice
    // is rebuilt once, since rebuildBody clears shapeDirty.
    std::vector<Rigidbody*> list = std::move(dirtyBodies);
    dirtyBodies.clear();
    for (Rigidbody* b : list)
        if (st(*b).world && st(*b).shapeDirty) rebuildBody(*b);
}

bool WorldImpl::placementChanged(const Collider& c) const {
    return !sameMatrix(c.transform().localToWorldMatrix(), st(c).placed);
}

bool WorldImpl::placementChanged(const Rigidbody& b) const {
    return !sameMatrix(b.transform().localToWorldMatrix(), st(b).placed);
}

} // namespace vx::detail
