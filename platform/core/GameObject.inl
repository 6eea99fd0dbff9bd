#pragma once

#include "platform/core/Transform.h"

namespace vx {

template <class T, class Fn> bool GameObject::visitDepthFirst(bool includeInactive, Fn&& fn) const {
    if (!includeInactive && !activeInHierarchy_) return false;
    for (const auto& c : components_)
        if (auto* t = componentAs<T>(c.get()); t && !c->destroying_)
            if (fn(t)) return true;
    for (Transform* child : transform_->children())
        if (child->gameObject().template visitDepthFirst<T>(includeInactive, fn)) return true;
    return false;
}

template <class T> T* GameObject::getComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    visitDepthFirst<T>(includeInactive, [&](T* t) {
        found = t;
        return true;
    });
    return found;
}

template <class T> std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    visitDepthFirst<T>(includeInactive, [&](T* t) {
        out.push_back(t);
        return false;
    });
    return out;
}

template <class T> T* GameObject::getComponentInParent(bool includeInactive) const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        const GameObject& go = t->gameObject();
        if (!includeInactive && !go.activeInHierarchy_) continue;
        if (T* c = go.getComponent<T>()) return c;
    }
    return nullptr;
}

} // namespace vx
