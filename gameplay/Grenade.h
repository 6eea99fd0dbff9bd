#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector.h"

namespace vx {

// Flies its object along a ballistic path by its own integration (no rigid body) and destroys
// the object in the first frame tick that takes it below height 0.
class Grenade final : public Component {
public:
    // Units per second squared, along world y.
    float m_Gravity = -9.81f;
    Vector3 m_CurrentVelocity{1, 0, 0};

    const char* typeName() const override { return "Grenade"; }
    void onUpdate() override;
};

} // namespace vx
