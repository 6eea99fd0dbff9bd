/*
 * Keeps an object's components, active flag and layer in step with the scene it belongs to. A
 * component enters through attach, which sets its owner and hooks before the scene hears of it.
 * Activity changes reach the scene only when the effective state flips, and messages go out
 * through handles rather than raw pointers.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace vx {

// Popping from the back destroys components in reverse order of adding, so the transform, which is
// the first component, goes last.
GameObject::~GameObject() {
    // Components go first, while the object they point at still exists.
    while (!components_.empty())
        components_.pop_back();
}

Engine& GameObject::engine() const {
    return scene_->engine();
}

void GameObject::setLayer(int layer) {
    if (layer < 0 || layer >= Layers::Count) {
        Log::error("layer " + std::to_string(layer) + " is out of range 0..31 on '" + name_ + "'");
        return;
    }
    layer_ = layer;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active || destroying_) return;
    activeSelf_ = active;
    Transform* p = transform_->parent();
    bool parentActive = p ? p->gameObject().activeInHierarchy_ : true;
    // Under an inactive parent, setActive(true) only records activeSelf_; the effective state
    // stays false.
    bool now = active && parentActive;
    if (now != activeInHierarchy_) scene_->setActiveInHierarchy(*this, now);
}

Component& GameObject::addComponent(std::unique_ptr<Component> component, uint8_t hookMask) {
    Component& ref = *component;
    attach(std::move(component), hookMask);
    return ref;
}

void GameObject::attach(std::unique_ptr<Component> c, uint8_t hookMask) {
    c->owner_ = this;
    c->hooks_ = hookMask;
    Component& ref = *c;
    components_.push_back(std::move(c));
    // A dying object still takes ownership, but the component is marked as destroying, so
    // getComponent skips it, and it is not registered with the scene.
    if (destroying_) {
        ref.destroying_ = true;
        return;
    }
    scene_->registerComponent(ref);
}

void GameObject::sendMessage(std::string_view name, const MessageArg& arg) {
    // Handlers may add or destroy components: walk handles taken before the first call.
    std::vector<Ref<Component>> targets;
    targets.reserve(components_.size());
    for (const auto& c : components_)
        targets.emplace_back(c.get());
    for (auto& t : targets)
        if (Component* c = t.get(); c && !c->isDestroying()) Messages::deliver(*c, name, arg);
}

} // namespace vx
