#pragma once

#include "platform/core/Component.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector.h"

#include <cstdint>
#include <memory>

namespace vx {

namespace detail {
struct BodyState;
struct WorldImpl;
} // namespace detail

enum class ForceMode {
    Force,          // mass * distance / time^2, spread over the next step
    Acceleration,   // distance / time^2, spread over the next step, mass ignored
    Impulse,        // mass * distance / time, at once
    VelocityChange, // distance / time, at once, mass ignored
};

// Axes a body may not move along or turn about (world axes), combined as bits.
enum RigidbodyConstraint : uint32_t {
    ConstraintNone = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

// Puts its object under the simulation: the colliders on it and on descendants without a
// nearer body move with it as one compound. Dynamic bodies are written back to the transform
// after every physics step; kinematic bodies follow their transform or movePosition.
class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;
    const char* typeName() const override { return "Rigidbody"; }

    float mass() const { return mass_; }
    void setMass(float mass);
    // Linear and angular drag: the velocity shrinks by 1 / (1 + dt * drag) every step.
    float drag() const { return drag_; }
    void setDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool use);
    bool isKinematic() const { return isKinematic_; }
    void setKinematic(bool kinematic);
    uint32_t constraints() const { return constraints_; }
    void setConstraints(uint32_t constraints);
    bool freezeRotation() const { return (constraints_ & FreezeRotation) == FreezeRotation; }
    void setFreezeRotation(bool freeze);

    // World units per second; angular velocity in radians per second about world axes.
    Vector3 velocity() const;
    void setVelocity(Vector3 v);
    Vector3 angularVelocity() const;
    void setAngularVelocity(Vector3 w);
    // Velocity of the body at a world point, rotation included.
    Vector3 getPointVelocity(Vector3 worldPoint) const;
    Vector3 worldCenterOfMass() const;

    // The pose the simulation holds; setting it teleports the body and its transform now.
    Vector3 position() const;
    void setPosition(Vector3 p);
    Quaternion rotation() const;
    void setRotation(Quaternion q);
    // Moves the body during the next physics step: a kinematic body sweeps there and pushes
    // what it meets; a dynamic body is placed there and keeps its velocity. The transform
    // shows the new pose after that step.
    void movePosition(Vector3 p);
    void moveRotation(Quaternion q);

    void addForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(Vector3 localForce, ForceMode mode = ForceMode::Force);
    void addTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);

    bool isSleeping() const;
    void sleep();
    void wakeUp();

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    friend struct detail::BodyState;
    bool simulated() const;
    friend struct detail::WorldImpl;

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    uint32_t constraints_ = ConstraintNone;
    // Held here while the body is outside the world; the simulation owns them inside it.
    Vector3 velocity_;
    Vector3 angularVelocity_;
    std::unique_ptr<detail::BodyState> state_;
};

} // namespace vx
