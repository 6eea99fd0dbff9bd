#pragma once

#include "platform/core/Engine.h"
#include "platform/core/Geometry.h"
#include "platform/physics/RaycastHit.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace vx {

class Collider;
class Rigidbody;
class ConfigurableJoint;
namespace detail {
struct WorldImpl;
}

// The simulation of one engine: stepped on every physics tick with the fixed step, after the
// components' physics ticks; contact events go out once every service has stepped.
//
// Queries see colliders where the last step (or syncTransforms) placed them, plus colliders
// enabled since. A transform moved by code in between is picked up by the next step.
class PhysicsWorld final : public EngineService {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The engine's world, created on first use.
    static PhysicsWorld& of(Engine& engine);
    static PhysicsWorld& current() { return of(*Engine::current()); }

    Vector3 gravity() const { return gravity_; }
    void setGravity(Vector3 g);

    // The collision matrix: pairs of layers whose colliders pass through each other.
    void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool getIgnoreLayerCollision(int layerA, int layerB) const;
    // The layers a layer collides with.
    uint32_t collisionMask(int layer) const;

    // What QueryTriggerInteraction::UseGlobal means; true by default.
    bool queriesHitTriggers() const { return queriesHitTriggers_; }
    void setQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }
    // Whether rays hit mesh triangles from behind; false by default.
    bool queriesHitBackfaces() const { return queriesHitBackfaces_; }
    void setQueriesHitBackfaces(bool hit) { queriesHitBackfaces_ = hit; }

    // The nearest hit along the ray within maxDistance on the masked layers.
    bool raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = INFINITY,
                 uint32_t layerMask = DefaultRaycastLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    bool raycast(Vector3 origin, Vector3 direction, float maxDistance = INFINITY,
                 uint32_t layerMask = DefaultRaycastLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = INFINITY,
                 uint32_t layerMask = DefaultRaycastLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
        return raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
    }
    // One hit per collider the ray crosses (its entry point), nearest first.
    std::vector<RaycastHit>
    raycastAll(Vector3 origin, Vector3 direction, float maxDistance = INFINITY,
               uint32_t layerMask = DefaultRaycastLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    std::vector<RaycastHit>
    raycastAll(const Ray& ray, float maxDistance = INFINITY,
               uint32_t layerMask = DefaultRaycastLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
        return raycastAll(ray.origin, ray.direction, maxDistance, layerMask, triggers);
    }
    // A sphere swept along the ray: the first collider it touches. Colliders the sphere
    // already overlaps at the origin are not reported.
    bool sphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                    float maxDistance = INFINITY, uint32_t layerMask = DefaultRaycastLayers,
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders touching or inside the sphere, in no particular order.
    std::vector<Ref<Collider>>
    overlapSphere(Vector3 center, float radius, uint32_t layerMask = AllLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Takes every collider's and kinematic body's pose from its transform now.
    void syncTransforms();
    // One step of dt seconds, without delivering its contact events (deliverContactEvents does).
    void simulate(float dt);
    void deliverContactEvents();

    int colliderCount() const;
    int bodyCount() const;
    // Contact and trigger pairs currently touching.
    int contactPairCount() const;

    void onFixedStep(Engine& engine, float dt) override;
    void onAfterFixedStep(Engine& engine) override;
    void onSceneUnloading(Scene& scene) override;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class ConfigurableJoint;

    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderDestroyed(Collider& c);
    void colliderChanged(Collider& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    // Kinematic flag, mass, gravity or constraints changed.
    void bodyChanged(Rigidbody& b);
    void addJoint(ConfigurableJoint& j);
    void removeJoint(ConfigurableJoint& j);
    void jointChanged(ConfigurableJoint& j);

    friend struct detail::WorldImpl;
    Vector3 gravity_{0, -9.81f, 0};
    bool queriesHitTriggers_ = true;
    bool queriesHitBackfaces_ = false;
    std::unique_ptr<detail::WorldImpl> impl_;
};

} // namespace vx
