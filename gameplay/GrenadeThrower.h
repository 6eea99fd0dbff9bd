#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector.h"

#include <vector>

namespace vx {

class GameObject;

// Aims and throws grenades from the world origin: the "Horizontal" axis turns the heading about
// the world up axis (within ±60°), the "Vertical" axis changes the throw speed (up to the speed
// that reaches the range on level ground), the markers show the predicted arc every frame tick,
// and "Fire1" throws a copy of the grenade template at 45° elevation.
class GrenadeThrower final : public Component {
public:
    static constexpr float MaxAngle = 60;
    static constexpr float MinSpeed = 0.5f;
    static constexpr float StartSpeed = 12;

    // Grenade thrower: the farthest throw on level ground caps the speed.
    float m_GrenadeRange = 30;
    float m_Gravity = -9.80665f;
    // Input settings: per second at full axis input.
    float m_TurningSpeed = 90;
    float m_RangeSpeed = 20;
    // Aiming trajectory settings.
    int m_NumTrajectoryPositions = 20;
    Ref<GameObject> m_TrajectoryObject;
    // Flight seconds between two markers.
    float TrajectoryAimingTimeInterval = 0.3f;
    // Carries a Grenade, which the thrower configures and enables on each copy.
    Ref<GameObject> m_GrenadeObject;

    const char* typeName() const override { return "GrenadeThrower"; }
    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;

    // Degrees about the world up axis, from +X.
    float currentDesiredAngle() const { return m_CurrentDesiredAngle; }
    float currentDesiredSpeed() const { return m_CurrentDesiredSpeed; }
    // √(range × |gravity|): a 45° throw at this speed lands the range away on level ground.
    float maxSpeed() const;
    // The unit throw direction: the heading raised by 45°.
    Vector3 throwDirection() const;
    // The markers in arc order; an entry is empty once its object is gone.
    const std::vector<Ref<GameObject>>& trajectoryObjects() const { return m_TrajectoryObjects; }

private:
    void layOutArc(Vector3 velocity);
    void fire(Vector3 velocity);

    float m_CurrentDesiredAngle = 0;
    float m_CurrentDesiredSpeed = StartSpeed;
    std::vector<Ref<GameObject>> m_TrajectoryObjects;
};

} // namespace vx
