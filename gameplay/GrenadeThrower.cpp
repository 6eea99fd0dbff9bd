#include "gameplay/GrenadeThrower.h"

#include "gameplay/Grenade.h"
#include "platform/assets/Instantiate.h"
#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {
constexpr float Elevation = 45;
} // namespace

void GrenadeThrower::onStart() {
    m_CurrentDesiredAngle = 0;
    m_CurrentDesiredSpeed = StartSpeed;
    const GameObject* marker = m_TrajectoryObject.get();
    if (!marker) return;
    for (int i = 0; i < m_NumTrajectoryPositions; ++i)
        if (GameObject* copy = instantiate(*marker)) m_TrajectoryObjects.emplace_back(copy);
}

void GrenadeThrower::onDestroy() {
    // The markers are roots of their own: without this they would stay frozen in the scene.
    for (const Ref<GameObject>& marker : m_TrajectoryObjects)
        if (GameObject* go = marker.get(); go && !go->isDestroying()) destroy(*go);
    m_TrajectoryObjects.clear();
}

float GrenadeThrower::maxSpeed() const {
    // The closed form of range ÷ flight time ÷ cos 45°; it stays a number for a zero or upward
    // gravity and a range of zero or less, where the quotient form gives no speed at all.
    return std::sqrt(std::max(m_GrenadeRange, 0.0f) * std::fabs(m_Gravity));
}

Vector3 GrenadeThrower::throwDirection() const {
    const Vector3 h =
        Quaternion::angleAxis(m_CurrentDesiredAngle, Vector3::up()) * Vector3::right();
    return Quaternion::angleAxis(Elevation, Vector3::cross(h, Vector3::up())) * h;
}

void GrenadeThrower::onUpdate() {
    const float dt = engine().time().deltaTime();
    const Input& input = engine().input();
    m_CurrentDesiredAngle =
        std::clamp(m_CurrentDesiredAngle + dt * input.getAxis("Horizontal") * m_TurningSpeed,
                   -MaxAngle, MaxAngle);
    // The floor wins over a cap below it: a throw always leaves the hand.
    m_CurrentDesiredSpeed = std::max(
        MinSpeed, std::min(m_CurrentDesiredSpeed + dt * input.getAxis("Vertical") * m_RangeSpeed,
                           maxSpeed()));
    const Vector3 velocity = throwDirection() * m_CurrentDesiredSpeed;
    layOutArc(velocity);
    if (input.getButtonDown("Fire1")) fire(velocity);
}

void GrenadeThrower::layOutArc(Vector3 velocity) {
    GameObject* previous = nullptr;
    Vector3 previousAt;
    for (size_t i = 0; i < m_TrajectoryObjects.size(); ++i) {
        const float t = TrajectoryAimingTimeInterval * static_cast<float>(i);
        const Vector3 at = velocity * t + Vector3{0, 0.5f * m_Gravity * t * t, 0};
        GameObject* marker = m_TrajectoryObjects[i].get();
        if (previous) previous->transform().setForward((at - previousAt).normalized());
        if (marker) marker->transform().setPosition(at);
        previous = marker;
        previousAt = at;
    }
}

void GrenadeThrower::fire(Vector3 velocity) {
    const GameObject* original = m_GrenadeObject.get();
    // A copy without a Grenade would never fly nor go: every press would leave one at the
    // origin.
    if (!original || !original->getComponent<Grenade>()) return;
    GameObject* copy = instantiate(*original);
    if (!copy) return;
    copy->transform().setPosition(Vector3::zero());
    Grenade* grenade = copy->getComponent<Grenade>();
    if (!grenade) return;
    grenade->m_Gravity = m_Gravity;
    grenade->m_CurrentVelocity = velocity;
    grenade->setEnabled(true);
}

VX_COMPONENT(GrenadeThrower) {
    t.field("m_GrenadeRange", &GrenadeThrower::m_GrenadeRange);
    t.field("m_Gravity", &GrenadeThrower::m_Gravity);
    t.field("m_TurningSpeed", &GrenadeThrower::m_TurningSpeed);
    t.field("m_RangeSpeed", &GrenadeThrower::m_RangeSpeed);
    t.field("m_NumTrajectoryPositions", &GrenadeThrower::m_NumTrajectoryPositions);
    t.field("m_TrajectoryObject", &GrenadeThrower::m_TrajectoryObject);
    t.field("TrajectoryAimingTimeInterval", &GrenadeThrower::TrajectoryAimingTimeInterval);
    t.field("m_GrenadeObject", &GrenadeThrower::m_GrenadeObject);
}

} // namespace vx
