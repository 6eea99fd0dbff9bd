/*
 * Finds the object on the other side of a collision: its body's if that still exists, else its
 * collider's, else null. gameObject() goes through transform(), so the two agree.
 */
#include "platform/physics/Collision.h"

#include "platform/core/GameObject.h"

namespace vx {

GameObject* Collision::gameObject() const {
    Transform* t = transform();
    return t ? &t->gameObject() : nullptr;
}

Transform* Collision::transform() const {
    if (Rigidbody* b = rigidbody.get()) return &b->transform();
    if (Collider* c = collider.get()) return &c->transform();
    return nullptr;
}

} // namespace vx
