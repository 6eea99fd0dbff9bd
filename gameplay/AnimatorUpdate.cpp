/*
 * Samples the character's velocity at short intervals and, from it and a downward ray, picks the
 * state number handed to the animator. The tick runs in a fixed order: measure, wait out a timed
 * action, turn, write the state, face the look-at target, take a walk step. A timed action
 * suspends everything after the measurement through waitTime; a fixed state clears
 * _updateAnimator, which stops facing and walking too, but not turning. Requests such as runTo
 * only store their data for the tick to act on. The ragdoll methods switch kinematic flags,
 * colliders and the animator together.
 */
#include "gameplay/AnimatorUpdate.h"

#include "platform/animation/Animator.h"
#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/TrailRenderer.h"

#include <algorithm>

namespace vx {

namespace {

// Velocity is averaged over more than this many seconds: with 0.016 s ticks, every second tick
// measures.
constexpr float kMeasureInterval = 0.02f;
// Higher than kMoveSpeed, so a character drifting at 0.5 plays the moving state but keeps its
// heading.
constexpr float kTurnSpeed = 1.0f;
constexpr float kMoveSpeed = 0.1f;
constexpr float kArriveDistance = 0.1f;
constexpr float kRayLift = 0.1f;
constexpr float kTimedStateSeconds = 1.0f;

float horizontalMagnitude(Vector3 v) {
    return Vector3{v.x, 0, v.z}.magnitude();
}

} // namespace

void AnimatorUpdate::onStart() {
    init();
}

void AnimatorUpdate::init() {
    // A repeated call would restart the speed measurement, write the idle number and end a ragdoll
    // in progress.
    if (_initialized) return;
    _initialized = true;
    if (GameObject* trail = trailObject()) trail->transform().setParent(nullptr, true);
    if (!inAirCheckPoint) inAirCheckPoint = &transform();
    // The first measurement needs a real starting point, or the distance from a stale position
    // would count as speed.
    _lastPosition = transform().position();
    if (!animator) animator = gameObject().getComponent<Animator>();
    writeState(_idleAnimateId);
    if (!rigidbody) rigidbody = gameObject().getComponent<Rigidbody>();
    // Comes last because it works on the animator and rigidbody looked up above.
    setEnableRagdoll(false);
}

GameObject* AnimatorUpdate::trailObject() const {
    TrailRenderer* trail = trailRenderer.get();
    if (!trail) return nullptr;
    if (&trail->gameObject() == &gameObject() || transform().isChildOf(trail->transform()))
        return nullptr;
    return &trail->gameObject();
}

void AnimatorUpdate::onUpdate() {
    const float dt = engine().time().deltaTime();
    _timeElpse += dt;
    if (_timeElpse > kMeasureInterval) {
        const Vector3 position = transform().position();
        // Divides by the time really elapsed, not the nominal interval: 0.2 units in 0.04 s gives
        // 5 units per second.
        _currSpeed = (position - _lastPosition) / _timeElpse;
        _lastPosition = position;
        _timeElpse = 0;
    }
    if (waitTime > 0) {
        waitTime = std::max(waitTime - dt, 0.0f);
        // The tick that brings waitTime down to 0 returns as well, so automatic behaviour resumes
        // on the next one.
        return;
    }
    // Height is left out so that falling or jumping does not tilt the character.
    const Vector3 flat{_currSpeed.x, 0, _currSpeed.z};
    if (updateForward && flat.magnitude() > kTurnSpeed) transform().setForward(flat.normalized());
    if (!_updateAnimator) return;
    writeState(getState());
    // Runs after the turn toward the motion, so a look-at target wins over the walking direction.
    if (Transform* target = _lookAtTarget.get()) transform().lookAt(*target);
    if (_runTo) walkStep();
}

void AnimatorUpdate::walkStep() {
    const Vector3 from = transform().position();
    const Vector3 to{_targetPosition.x - from.x, 0, _targetPosition.z - from.z};
    const float d = to.magnitude();
    Rigidbody* body = rigidbody.get();
    // Only horizontal distance counts. Returning here also keeps the division by d below away from
    // zero.
    if (d < kArriveDistance) {
        // Stopped before the callback runs, so a callback that starts the next walk keeps it.
        _runTo = false;
        if (body) body->setVelocity({0, body->velocity().y, 0});
        if (_callback) {
            // Runs a copy, because the callback may call runTo or cancelRunTo, which replace
            // _callback while it is executing.
            Callback callback = _callback;
            callback();
        }
        return;
    }
    if (!body) return;
    const Vector3 u = to / d;
    // The vertical part is kept so gravity still acts. A target 3 along x and 4 along z has d = 5,
    // so at speed 4 the velocity is 2.4 and 3.2.
    body->setVelocity({u.x * _speed, body->velocity().y, u.z * _speed});
}

// Speed first decides between moving and idle, then a ray without hits overrides both with the
// in-air state. It also places or hides the trail and records _lastState, so it is more than a
// query.
int AnimatorUpdate::getState() {
    int state;
    float weight;
    if (horizontalMagnitude(_currSpeed) > kMoveSpeed) {
        state = moveAnimateId;
        weight = ikWeight(1);
    } else {
        state = _idleAnimateId;
        weight = ikWeight(0);
    }
    Transform* origin = inAirCheckPoint.get();
    if (!origin) origin = &transform();
    // Starting 0.1 above the check point lets a point level with the ground still find it. The
    // length counts from there, so the default 0.5 reaches 0.4 below the point.
    const std::vector<RaycastHit> hits =
        PhysicsWorld::of(engine()).raycastAll(origin->position() + Vector3::up() * kRayLift,
                                              Vector3::down(), inAirCheckLength, groundLayer);
    GameObject* trail = trailObject();
    if (hits.empty()) {
        state = InAirAnimateId;
        weight = ikWeight(2);
        if (trail) trail->setActive(false);
    } else if (trail) {
        trail->transform().setPosition(hits.front().point + Vector3::up() * kRayLift);
        trail->setActive(true);
    }
    setIKWeight(weight);
    _lastState = state;
    return state;
}

float AnimatorUpdate::ikWeight(size_t index) const {
    return index < defaultIKWeights.size() ? defaultIKWeights[index] : 1.0f;
}

void AnimatorUpdate::writeState(int state) {
    if (Animator* a = animator.get()) a->setInteger(kStateParameter, state);
}

void AnimatorUpdate::fixedState(int state) {
    _updateAnimator = false;
    writeState(state);
}

// A further action during the wait restarts the full second instead of adding to it.
void AnimatorUpdate::timedState(int state) {
    waitTime = kTimedStateSeconds;
    writeState(state);
}

// Replaces a walk still under way, whose callback is dropped without being run.
void AnimatorUpdate::runTo(Vector3 position, Callback callback, float speed) {
    _callback = std::move(callback);
    _targetPosition = position;
    _speed = speed;
    _runTo = true;
}

void AnimatorUpdate::cancelRunTo() {
    _callback = nullptr;
    _runTo = false;
}

void AnimatorUpdate::lookAt(Transform* target) {
    _lookAtTarget = target;
}

void AnimatorUpdate::cancelLookAt() {
    _lookAtTarget = nullptr;
}

void AnimatorUpdate::setToFrame(const std::string& animation, float time) {
    Animator* a = animator.get();
    if (!a) return;
    a->play(animation, 0, time);
    a->update(0);
}

void AnimatorUpdate::setSpeed(float speed) {
    if (Animator* a = animator.get()) a->speed = speed;
}

void AnimatorUpdate::triggeAnimation(const std::string& name) {
    if (name == "jumpAttack") jumpAttack();
}

void AnimatorUpdate::jumpAttack() {
    // The 10 is added to the present velocity, so a running character keeps its horizontal motion
    // through the jump.
    if (Rigidbody* body = rigidbody.get()) body->setVelocity(body->velocity() + Vector3{0, 10, 0});
    timedState(18);
}

void AnimatorUpdate::attack() {
    timedState(18);
}
void AnimatorUpdate::beAttacked() {
    timedState(21);
}
void AnimatorUpdate::tripping() {
    fixedState(18);
}
void AnimatorUpdate::die() {
    fixedState(13);
}
void AnimatorUpdate::defeat() {
    fixedState(31);
}
void AnimatorUpdate::sad() {
    fixedState(22);
}
void AnimatorUpdate::dance(int state) {
    fixedState(state);
}
void AnimatorUpdate::setState(int state) {
    fixedState(state);
}
// Changes only the number used for standing still; a fixed state in force is not released by this.
void AnimatorUpdate::sadIdle() {
    _idleAnimateId = 22;
}
void AnimatorUpdate::aimIdle() {
    _idleAnimateId = 14;
}
void AnimatorUpdate::crouchIdle() {
    _updateAnimator = true;
    _idleAnimateId = 16;
}
void AnimatorUpdate::walk(int state) {
    moveAnimateId = state;
}

void AnimatorUpdate::setEnableRagdoll(bool enabled) {
    Animator* a = animator.get();
    if (a)
        for (Rigidbody* body : a->gameObject().getComponentsInChildren<Rigidbody>())
            body->setKinematic(!enabled);
    if (a) a->setEnabled(!enabled);
    // Set after the loop, which also reaches the root body when that belongs to the skeleton; the
    // root needs the opposite value from the bones.
    if (Rigidbody* body = rigidbody.get()) body->setKinematic(enabled);
    setChildrenCollidersEnabled(enabled);
    setCollidersEnabled(!enabled);
}

void AnimatorUpdate::setChildrenCollidersEnabled(bool enabled) {
    Animator* a = animator.get();
    if (!a) return;
    for (Collider* c : a->gameObject().getComponentsInChildren<Collider>())
        if (&c->gameObject() != &a->gameObject() && !c->isTrigger()) c->setEnabled(enabled);
}

void AnimatorUpdate::setCollidersEnabled(bool enabled) {
    if (Animator* a = animator.get(); a && &a->gameObject() == &gameObject()) return;
    for (Collider* c : gameObject().getComponents<Collider>())
        c->setEnabled(enabled);
}

void AnimatorUpdate::setBodyAndLegsRagdoll(bool value) {
    if (!value) {
        setEnableRagdoll(false);
        return;
    }
    // The full ragdoll comes first, since its loop would make the spine2 bodies dynamic again.
    // Without spine2 the whole skeleton stays a ragdoll.
    setEnableRagdoll(true);
    if (Transform* spine = spine2.get())
        for (Rigidbody* body : spine->gameObject().getComponentsInChildren<Rigidbody>())
            body->setKinematic(true);
}

// Overwrites the bones' velocities. Bones are kinematic under animation, so enable the ragdoll
// first for physics to carry them.
void AnimatorUpdate::throwTo(Vector3 velocity) {
    Animator* a = animator.get();
    if (!a) return;
    Rigidbody* root = rigidbody.get();
    for (Rigidbody* body : a->gameObject().getComponentsInChildren<Rigidbody>())
        if (body != root) body->setVelocity(velocity);
}

void AnimatorUpdate::throwHead(Vector3 velocity) {
    Transform* h = head.get();
    if (!h) return;
    if (Rigidbody* body = h->gameObject().getComponent<Rigidbody>()) body->setVelocity(velocity);
}

void AnimatorUpdate::setIKWeight(float) {}
void AnimatorUpdate::setIKEnabled(bool) {}

void AnimatorUpdate::onDestroy() {
    // The trail was detached in init, so it would outlive the character unless destroyed here; the
    // check avoids destroying it twice.
    if (TrailRenderer* trail = trailRenderer.get(); trail && !trail->gameObject().isDestroying())
        if (GameObject* object = trailObject()) scene().destroy(*object);
}

// _initialized and _callback are not registered, so a component filled from these fields still
// goes through init.
VX_COMPONENT(AnimatorUpdate) {
    t.field("animator", &AnimatorUpdate::animator);
    t.field("rigidbody", &AnimatorUpdate::rigidbody);
    t.field("waitTime", &AnimatorUpdate::waitTime);
    t.field("inAirCheckLength", &AnimatorUpdate::inAirCheckLength);
    t.field("updateForward", &AnimatorUpdate::updateForward);
    t.field("groundLayer", &AnimatorUpdate::groundLayer);
    t.field("_updateAnimator", &AnimatorUpdate::_updateAnimator);
    t.field("_idleAnimateId", &AnimatorUpdate::_idleAnimateId);
    t.field("moveAnimateId", &AnimatorUpdate::moveAnimateId);
    t.field("InAirAnimateId", &AnimatorUpdate::InAirAnimateId);
    t.field("defaultIKWeights", &AnimatorUpdate::defaultIKWeights);
    t.field("head", &AnimatorUpdate::head);
    t.field("spine2", &AnimatorUpdate::spine2);
    t.field("inAirCheckPoint", &AnimatorUpdate::inAirCheckPoint);
    t.field("_lastState", &AnimatorUpdate::_lastState);
    t.field("trailRenderer", &AnimatorUpdate::trailRenderer);
    t.field("_currSpeed", &AnimatorUpdate::_currSpeed);
    t.field("_lastPosition", &AnimatorUpdate::_lastPosition);
    t.field("_lookAtTarget", &AnimatorUpdate::_lookAtTarget);
    t.field("_runTo", &AnimatorUpdate::_runTo);
    t.field("_targetPosition", &AnimatorUpdate::_targetPosition);
    t.field("_speed", &AnimatorUpdate::_speed);
    t.field("_timeElpse", &AnimatorUpdate::_timeElpse);
}

} // namespace vx
