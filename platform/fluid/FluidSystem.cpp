/*
 * Connects scene components to the particle solver. Each system makes its solver on first use and
 * keeps a table from solver handles to collider components, filled by attach() and emptied slot by
 * slot by detach(). On a physics tick the service has the enabled systems push collider poses and
 * simulate; a second pass then raises the collision events of those that stepped.
 */
#include "platform/fluid/FluidSystem.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/fluid/FluidCollider.h"

#include <algorithm>

namespace vx {

VX_ENUM(FluidDimension, {{"Two", FluidDimension::Two}, {"Three", FluidDimension::Three}})
VX_ENUM(FluidPressure, {{"Jacobi", FluidPressure::Jacobi}, {"Grid", FluidPressure::Grid}})

namespace {
// Builds the getter and setter of one settings field from its member pointer, whatever the field's
// type.
template <class V> auto setting(V FluidSettings::*member) {
    return std::pair{[member](const FluidSystem& s) { return s.settings.*member; },
                     [member](FluidSystem& s, V v) { s.settings.*member = v; }};
}
} // namespace

VX_COMPONENT(FluidSystem) {
    auto add = [&](const char* name, auto member) {
        auto [get, set] = setting(member);
        t.property(name, get, set);
    };
    add("dimension", &FluidSettings::dimension);
    add("spacing", &FluidSettings::spacing);
    add("radius", &FluidSettings::radius);
    add("restDensity", &FluidSettings::restDensity);
    add("pressure", &FluidSettings::pressure);
    add("iterations", &FluidSettings::iterations);
    add("substeps", &FluidSettings::substeps);
    add("viscosity", &FluidSettings::viscosity);
    add("cohesion", &FluidSettings::cohesion);
    add("gravity", &FluidSettings::gravity);
    add("damping", &FluidSettings::damping);
    add("maxSpeed", &FluidSettings::maxSpeed);
    add("contactOffset", &FluidSettings::contactOffset);
    add("capacity", &FluidSettings::capacity);
    add("threadCount", &FluidSettings::threadCount);
}

// Settings are read once, through a copy: the component's own gravity stays in world axes and its
// thread count survives an override.
FluidSolver& FluidSystem::solver() {
    if (!solver_) {
        solver_ = std::make_unique<FluidSolver>();
        // Gravity is given in world axes; the solver works in this object's space.
        FluidSettings s = settings;
        s.gravity = transform().inverseTransformDirection(settings.gravity);
        if (int threads = FluidService::of(engine()).threadOverride; threads > 0)
            s.threadCount = threads;
        if (!solver_->setSettings(s)) Log::warning("fluid '" + name() + "': default settings kept");
    }
    return *solver_;
}

void FluidSystem::onCreate() {
    solver();
}

void FluidSystem::onEnable() {
    FluidService::of(engine()).add(*this);
}

void FluidSystem::onDisable() {
    FluidService::of(engine()).remove(*this);
}

// Colliders may outlive this system, so their handle and back pointer are cleared here.
void FluidSystem::onDestroy() {
    for (auto& c : colliders_)
        if (FluidCollider* col = c.get()) {
            col->handle_ = -1;
            col->attached_ = nullptr;
        }
    colliders_.clear();
}

FluidCollider* FluidSystem::colliderOf(int handle) const {
    if (handle < 0 || handle >= static_cast<int>(colliders_.size())) return nullptr;
    return colliders_[static_cast<size_t>(handle)].get();
}

// The solver picks the handle and the table grows to fit it: handle 3 with two slots resizes to
// four, leaving slot 2 empty. Returns -1, with the table untouched, when the solver refuses the
// collider.
int FluidSystem::attach(FluidCollider& c) {
    FluidColliderDef def;
    def.shape = c.solverShape();
    def.pose = c.solverPose();
    def.friction = c.friction;
    def.restitution = c.restitution;
    int handle = solver().addCollider(def);
    if (handle < 0) return -1;
    if (handle >= static_cast<int>(colliders_.size()))
        colliders_.resize(static_cast<size_t>(handle) + 1);
    colliders_[static_cast<size_t>(handle)] = Ref<FluidCollider>(c);
    // Seeds the scale so the next sync does not resend an unchanged shape.
    c.lastScale_ = c.transform().lossyScale();
    return handle;
}

void FluidSystem::detach(int handle) {
    if (handle < 0 || handle >= static_cast<int>(colliders_.size())) return;
    // The slot is emptied, not erased: erasing would shift the handles after it.
    colliders_[static_cast<size_t>(handle)] = nullptr;
    if (solver_) solver_->removeCollider(handle);
}

// A filled slot means attach() has already made the solver, so solver_ is used without a check.
void FluidSystem::syncColliders(float) {
    for (size_t h = 0; h < colliders_.size(); ++h) {
        FluidCollider* c = colliders_[h].get();
        if (!c) continue;
        Vector3 scale = c->transform().lossyScale();
        if (!(scale == c->lastScale_)) {
            c->lastScale_ = scale;
            solver_->setColliderShape(static_cast<int>(h), c->solverShape());
        }
        // The collider sweeps from its last pose to this one over the step.
        solver_->setColliderPose(static_cast<int>(h), c->solverPose());
    }
}

void FluidSystem::step(float dt) {
    syncColliders(dt);
    stepped_ = solver().simulate(dt);
}

void FluidSystem::raiseEvents() {
    if (!stepped_) return;
    // Cleared before the handlers run, so one step's contacts are raised only once.
    stepped_ = false;
    solver().raiseCollisionEvent();
}

// A second add is ignored; a duplicate entry would step the system twice per tick.
void FluidService::add(FluidSystem& s) {
    for (auto& r : systems_)
        if (r.get() == &s) return;
    systems_.emplace_back(s);
}

// Also drops entries whose Ref has gone null.
void FluidService::remove(FluidSystem& s) {
    systems_.erase(std::remove_if(systems_.begin(), systems_.end(),
                                  [&](const Ref<FluidSystem>& r) { return !r || r.get() == &s; }),
                   systems_.end());
}

void FluidService::onFixedStep(Engine&, float dt) {
    for (size_t i = 0; i < systems_.size(); ++i)
        if (FluidSystem* s = systems_[i].get(); s && s->isActiveAndEnabled()) s->step(dt);
}

void FluidService::onAfterFixedStep(Engine&) {
    // Handlers may enable, disable or destroy systems: walk a copy.
    auto systems = systems_;
    // A system disabled by an earlier handler still raises here, since only stepped_ is checked.
    for (auto& r : systems)
        if (FluidSystem* s = r.get()) s->raiseEvents();
}

} // namespace vx
