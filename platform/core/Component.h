#pragma once

#include "platform/core/Object.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace vx {

class GameObject;
class Transform;
class Engine;
class Scene;
class Collider;
struct Collision;

// Which of the tick hooks a component type overrides; only those go into the scene's tick lists.
enum HookBits : uint8_t {
    HookUpdate = 1,
    HookLateUpdate = 2,
    HookFixedUpdate = 4,
};

class Component;
// Ticks a run of components of one type in place of their onUpdate calls.
using UpdateBatch = void (*)(Component* const* components, size_t count);

// A piece of behaviour attached to a scene object, which owns it.
class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;
    Scene& scene() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, and its object active in the hierarchy, and not being destroyed.
    bool isActiveAndEnabled() const;
    bool isCreated() const { return created_; }
    bool isDestroying() const { return destroying_; }

    // The registered type name (scene data); empty for unregistered test components.
    virtual const char* typeName() const { return ""; }

    // Lifecycle hooks, called by the engine.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onLateUpdate() {}
    virtual void onFixedUpdate() {}
    // A type whose frame tick can be split across many instances returns its batch function:
    // the scene then hands each run of consecutive ticks of the type (active and enabled ones,
    // in tick order) to it instead of calling onUpdate on each. It must leave every component
    // as the onUpdate calls one after another would. Asked once, when the component joins a
    // live scene.
    virtual UpdateBatch updateBatch() const { return nullptr; }
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Scene;

    GameObject* owner_ = nullptr;
    UpdateBatch batch_ = nullptr;
    uint8_t hooks_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enableNotified_ = false; // onEnable delivered without a matching onDisable
    bool destroying_ = false;
    bool destroyQueued_ = false;
    int32_t listIndex_[3] = {-1, -1, -1};
    int32_t delayCount_ = 0;
    friend class DelayedCalls;
};

template <class T> constexpr uint8_t hookMaskOf() {
    uint8_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::onUpdate), void (Component::*)()>) m |= HookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::onLateUpdate), void (Component::*)()>)
        m |= HookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::onFixedUpdate), void (Component::*)()>)
        m |= HookFixedUpdate;
    return m;
}

} // namespace vx
