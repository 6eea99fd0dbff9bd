#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx {

class Animator;
class GameObject;
class Rigidbody;
class TrailRenderer;
class Transform;

// Animates a humanoid character from its motion: every frame it measures the character's
// velocity, turns it toward its horizontal motion, looks for ground below it and writes an
// idle, moving or in-air number to the animator parameter "state" (or holds a number set by an
// action). It can walk the character to a point, keep it facing a transform, and switch the
// skeleton between animation and a ragdoll of rigid bodies.
//
// The skeleton is the animator's object and its active descendants.
class AnimatorUpdate final : public Component {
public:
    using Callback = std::function<void()>;

    Ref<Animator> animator;
    // The root body; the bones' bodies are the other bodies of the skeleton.
    Ref<Rigidbody> rigidbody;
    // Seconds during which the automatic state, turning and walking pause (one-off actions).
    float waitTime = 0;
    float inAirCheckLength = 0.5f;
    bool updateForward = true;
    uint32_t groundLayer = 0xFFFFFFFFu;
    // Off while a fixed state holds; crouchIdle turns it back on.
    bool _updateAnimator = true;
    int _idleAnimateId = 17;
    int moveAnimateId = 6;
    int InAirAnimateId = 7;
    // Idle, moving, in air; a missing entry weighs 1.
    std::vector<float> defaultIKWeights{1, 1, 1};
    Ref<Transform> head;
    // The bodies at and below it stay kinematic in the body-and-legs ragdoll.
    Ref<Transform> spine2;
    // Origin of the ground ray; the character's own transform when unset.
    Ref<Transform> inAirCheckPoint;
    int _lastState = 0;
    // Lives in world space from set-up on, kept on the ground and shown only while grounded.
    Ref<TrailRenderer> trailRenderer;
    Vector3 _currSpeed;
    Vector3 _lastPosition;
    Ref<Transform> _lookAtTarget;
    bool _runTo = false;
    Vector3 _targetPosition;
    float _speed = 0;
    float _timeElpse = 0.2f;
    bool _initialized = false;

    // The parameter the state numbers go to.
    static constexpr const char* kStateParameter = "state";

    const char* typeName() const override { return "AnimatorUpdate"; }

    void init();
    // Walks to position (horizontally) at speed; callback runs once on arrival.
    void runTo(Vector3 position, Callback callback, float speed = 4);
    // The body keeps the velocity it has.
    void cancelRunTo();
    void lookAt(Transform* target);
    void cancelLookAt();
    // Shows the animator state `animation` at normalised time `time` at once.
    void setToFrame(const std::string& animation, float time);
    void setSpeed(float speed);
    // Only "jumpAttack" does anything.
    void triggeAnimation(const std::string& name);

    void jumpAttack();
    void attack();
    void beAttacked();
    void tripping();
    void die();
    void defeat();
    void sad();
    void dance(int state = 8);
    void setState(int state);
    void sadIdle();
    void aimIdle();
    void crouchIdle();
    void walk(int state = 5);

    // Bones under physics (root body kinematic, animator off) or under animation (the reverse).
    void setEnableRagdoll(bool enabled);
    // The ragdoll for everything outside the spine2 subtree; false is the animated character.
    void setBodyAndLegsRagdoll(bool value);
    // Every body of the skeleton except the root body.
    void throwTo(Vector3 velocity);
    void throwHead(Vector3 velocity);
    // Inverse kinematics is not modelled: these receive the weights and apply nothing.
    void setIKWeight(float weight);
    void setIKEnabled(bool enabled);

    bool hasCallback() const { return static_cast<bool>(_callback); }

    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;

private:
    int getState();
    // The trail's object, unless it is the character's own object or one above it: hiding
    // that would stop the character for good.
    GameObject* trailObject() const;
    float ikWeight(size_t index) const;
    // Colliders of the skeleton, except the animator's own object's and triggers.
    void setChildrenCollidersEnabled(bool enabled);
    // Colliders on this object, unless it is also the animator's.
    void setCollidersEnabled(bool enabled);
    void fixedState(int state);
    void timedState(int state);
    void writeState(int state);
    void walkStep();

    Callback _callback;
};

} // namespace vx
