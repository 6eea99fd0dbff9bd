/*
 * Moves its object by one explicit Euler step per frame, carrying the velocity over between
 * frames.
 */
#include "gameplay/Grenade.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

namespace vx {

void Grenade::onUpdate() {
    const float dt = engine().time().deltaTime();
    Transform& self = transform();
    // The move uses the velocity from before this tick's pull.
    const Vector3 v = m_CurrentVelocity;
    // From level flight at the default gravity, a 0.1 s tick leaves a y velocity of -0.981, while
    // the height first changes on the next tick.
    m_CurrentVelocity.y += dt * m_Gravity;
    const Vector3 p = self.position() + v * dt;
    self.setPosition(p);
    if (p.y < 0 && !gameObject().isDestroying()) destroy(gameObject());
}

VX_COMPONENT(Grenade) {
    t.field("m_Gravity", &Grenade::m_Gravity);
    t.field("m_CurrentVelocity", &Grenade::m_CurrentVelocity);
}

} // namespace vx
