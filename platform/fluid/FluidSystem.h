#pragma once

#include "platform/core/Engine.h"
#include "platform/fluid/FluidSolver.h"

#include <memory>
#include <vector>

namespace vx {

class FluidCollider;

// A particle fluid on a scene object: the solver works in this object's local space (its local
// XY plane in the 2D mode), steps on the engine's physics tick and raises its collision event
// on the main thread after the step. It maps each collider handle to its collider component.
class FluidSystem : public Component {
public:
    // Scene-settable solver settings, applied when the system is created.
    FluidSettings settings;

    FluidSolver& solver();
    // The solver's collision event: every particle–collider pair in contact range this step.
    FluidSolver::CollisionEvent& collisionEvent() { return solver().collisionEvent(); }
    // The collider component that owns a handle; null when none.
    FluidCollider* colliderOf(int handle) const;

    // World point <-> solver space.
    Vector3 toSolver(Vector3 world) const { return transform().inverseTransformPoint(world); }
    Vector3 toWorld(Vector3 local) const { return transform().transformPoint(local); }

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Called by FluidService on the physics tick.
    void step(float dt);
    void raiseEvents();

    // For FluidCollider.
    int attach(FluidCollider& collider);
    void detach(int handle);

private:
    void syncColliders(float dt);

    std::unique_ptr<FluidSolver> solver_;
    std::vector<Ref<FluidCollider>> colliders_; // by handle
    bool stepped_ = false;
};

// Steps every enabled fluid system of the engine on each physics tick, then raises their
// events, so a handler sees every system already stepped.
class FluidService : public EngineService {
public:
    static FluidService& of(Engine& engine) { return engine.getOrAddService<FluidService>(); }
    int order() const override { return 200; }
    void add(FluidSystem& s);
    void remove(FluidSystem& s);
    void onFixedStep(Engine&, float dt) override;
    void onAfterFixedStep(Engine&) override;

    // When positive, every solver made from now on uses this many threads whatever its
    // settings say (results are the same for any count).
    int threadOverride = 0;

private:
    std::vector<Ref<FluidSystem>> systems_;
};

} // namespace vx
