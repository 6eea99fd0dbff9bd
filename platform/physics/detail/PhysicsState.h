#pragma once

// Internal to the physics library: what each component keeps in the simulation, and the
// world's own state. Included by the library's sources only.
//
// The world's lists and the states' cross-links are plain pointers: a component leaves the
// world in its disable hook (and, failing that, its destructor), and leaving unlinks it from
// everything here, so none of them outlives its target.

#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/BulletBridge.h"
#include "platform/physics/detail/ContactTracker.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace vx::detail {

// What a simulation object stands for: one collider with an object of its own, or a body
// with its compound. `movesWith` is the body the object moves with (null: static).
struct ObjectTag {
    Collider* collider = nullptr;
    Rigidbody* body = nullptr;
    Rigidbody* movesWith = nullptr;
};

// Contacts closer than this count as touching.
inline constexpr float ContactOffset = 0.01f;

struct ColliderState {
    explicit ColliderState(Collider& c) { tag.collider = &c; }

    PhysicsWorld* world = nullptr;
    size_t index = 0;
    // Attached body, or null for a static collider.
    Rigidbody* body = nullptr;
    // A shape inside its body rather than a simulation object of its own. Triggers, static
    // colliders and non-convex meshes on kinematic bodies have their own object; attached
    // ones follow their body.
    bool part = false;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    ObjectTag tag;
    // The transform matrix the pose was last taken from.
    Matrix4x4 placed;
    Vector3 shapeScale;
    int filterLayer = -1;
    // Parts: placement in the body object's frame (unscaled).
    btTransform inBody = btTransform::getIdentity();
    bool warnedHull = false;
};

struct BodyState {
    explicit BodyState(Rigidbody& b) { tag.body = tag.movesWith = &b; }

    PhysicsWorld* world = nullptr;
    size_t index = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::vector<Collider*> parts;
    std::vector<Collider*> followers;
    // Centre of mass in the object's frame: the simulation body sits there.
    btVector3 com{0, 0, 0};
    ObjectTag tag;
    Matrix4x4 placed;
    int filterLayer = -1;
    bool inWorld = false;
    bool shapeDirty = true;
    bool hasMovePosition = false, hasMoveRotation = false;
    bool wasActive = false;
    Vector3 movePosition;
    Quaternion moveRotation;
    btVector3 force{0, 0, 0}, torque{0, 0, 0};
    btVector3 stepStartVelocity{0, 0, 0};

    btTransform objectPose() const { return body->getWorldTransform() * comShift(-1); }
    btTransform comShift(float sign) const {
        return btTransform(btQuaternion::getIdentity(), com * sign);
    }
};

struct JointState {
    PhysicsWorld* world = nullptr;
    size_t index = 0;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    Rigidbody* a = nullptr;
    Rigidbody* b = nullptr;
    bool dirty = true;
};

// Broadphase pairs: layers by the collision matrix, never two static objects, never two
// objects of one body.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct WorldImpl {
    explicit WorldImpl(PhysicsWorld& owner);
    ~WorldImpl();

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    uint32_t masks[32];
    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
    std::vector<ConfigurableJoint*> joints;
    std::unordered_map<const Transform*, Rigidbody*> bodyByTransform;
    std::vector<Rigidbody*> dirtyBodies;
    // Scratch list of the bodies written back after a step.
    std::vector<Rigidbody*> written;
    bool jointsDirty = false;
    ContactTracker contacts;

    // Registration (PhysicsWorld.cpp)
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    void addJoint(ConfigurableJoint& j);
    void removeJoint(ConfigurableJoint& j);
    Rigidbody* resolveBody(const Collider& c) const;
    void attach(Collider& c, Rigidbody* body);
    void detach(Collider& c);
    void reattach(Collider& c);
    void markBodyDirty(Rigidbody& b);
    void refilterAll();

    // Simulation objects (PhysicsBodies.cpp)
    void buildShape(Collider& c);
    void addOwnObject(Collider& c);
    void removeOwnObject(Collider& c);
    void placeOwnObject(Collider& c);
    void rebuildBody(Rigidbody& b);
    void configureBody(Rigidbody& b);
    void readdBody(Rigidbody& b);
    void flushDirty();
    bool placementChanged(const Collider& c) const;
    bool placementChanged(const Rigidbody& b) const;

    // Joints (PhysicsJoints.cpp)
    void buildJoint(ConfigurableJoint& j);
    void teardownJoint(ConfigurableJoint& j);
    void teardownJointsOf(const Rigidbody& b);
    void markJointsOf(const Rigidbody& b);
    void flushJoints();

    // Stepping (PhysicsStep.cpp)
    void syncBeforeStep(float dt);
    void writeBackAfterStep();
    void collectContacts();
    ContactTracker::Pair* touchPair(Collider& c0, Collider& c1, bool& flipped);
    void addContact(ContactTracker::Pair& pair, bool flipped, const btManifoldPoint& p);
    void syncTransforms();
    // A body moved by code jumps to its transform's pose, keeping its velocity.
    void teleport(Rigidbody& b);

    static ColliderState& st(const Collider& c) { return *c.state_; }
    static BodyState& st(const Rigidbody& b) { return *b.state_; }
    static JointState& st(const ConfigurableJoint& j) { return *j.state_; }
    // Mesh colliders (MeshCollider.cpp): the shape, triangles or hull, and what a ray hit on
    // the triangles reports about the surface.
    static std::unique_ptr<btCollisionShape> meshShape(const MeshCollider& c, Vector3 scale,
                                                       bool hull);
    static void addSurfaceData(RaycastHit& hit, int triangle);
    // The collider a contact or hit belongs to; child is the compound index for a body.
    static Collider* colliderOf(const ObjectTag* tag, int child);

    int groupOf(int layer) const { return static_cast<int>(1u << (layer & 31)); }
    int maskOf(int layer) const { return static_cast<int>(masks[layer & 31]); }
};

inline const ObjectTag* tagOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}

// World placement of a collider's shape: the transform's pose moved to the (scaled) centre.
btTransform colliderPose(const Collider& c);
// Placement of a body's object: the transform's pose, without scale.
btTransform objectPose(const Transform& t);

} // namespace vx::detail
