#pragma once

#include "platform/core/Component.h"
#include "platform/core/Messages.h"
#include "platform/core/Object.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace vx {

class Transform;
class Scene;
class Engine;

// A node of the scene: a name, an active flag, a layer, a transform and components.
class GameObject final : public Object {
public:
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    int layer() const { return layer_; }
    void setLayer(int layer);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    // Destroy has been requested (deferred) or is running.
    bool isDestroying() const { return destroying_ || destroyQueued_; }

    Transform& transform() const { return *transform_; }
    Scene& scene() const { return *scene_; }
    Engine& engine() const;

    template <class T, class... Args> T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c), hookMaskOf<T>());
        return ref;
    }
    // For factories that create components by type name.
    Component& addComponent(std::unique_ptr<Component> component, uint8_t hookMask);

    template <class T> T* getComponent() const {
        for (size_t i = firstCandidate<T>(); i < components_.size(); ++i)
            if (auto* t = componentAs<T>(components_[i].get()); t && !components_[i]->destroying_)
                return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects are skipped unless asked for.
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    // This object, then its ancestors.
    template <class T> T* getComponentInParent(bool includeInactive = false) const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls every handler registered under the name on this object's components.
    void sendMessage(std::string_view name, const MessageArg& arg = {});

private:
    // A final type matches only itself, and a type comparison is cheaper than a cast.
    // The transform is always the first component: a final type that is no transform can only
    // be one of the others.
    template <class T> static constexpr size_t firstCandidate() {
        return std::is_final_v<T> && !std::is_base_of_v<Transform, T> ? 1 : 0;
    }
    template <class T> static T* componentAs(Component* c) {
        if constexpr (std::is_final_v<T>)
            return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
        else
            return dynamic_cast<T*>(c);
    }

    friend class Scene;
    friend class Transform;
    GameObject() = default;
    void attach(std::unique_ptr<Component> component, uint8_t hookMask);
    template <class T, class Fn> bool visitDepthFirst(bool includeInactive, Fn&& fn) const;

    std::string name_;
    std::string tag_ = "Untagged";
    Scene* scene_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    size_t sceneIndex_ = 0;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;
    bool destroyQueued_ = false;
};

} // namespace vx

#include "platform/core/GameObject.inl"
