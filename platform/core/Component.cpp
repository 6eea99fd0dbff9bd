/*
 * Answers a component's questions about its surroundings by going through its owning object, and
 * reports enable changes to the scene. The accessors follow owner_ unchecked, so they need an
 * attached component.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace vx {

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}
Engine& Component::engine() const {
    return owner_->scene().engine();
}
Scene& Component::scene() const {
    return owner_->scene();
}
const std::string& Component::name() const {
    return owner_->name();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroying_ && owner_->activeInHierarchy();
}

// Setting the same value again sends no notification; otherwise the flag is stored before the
// scene is told.
void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    owner_->scene().notifyEnabled(*this, enabled);
}

} // namespace vx
