#pragma once

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/RectTransform.h"
#include "util/Utils.h"

#include <string_view>

namespace vx {

// The primary pointer in the local points of c's own UI rectangle; (0, 0) when c's object has
// no rectangle or the point does not map onto it.
inline Vector2 pointerInOwnRect(const Component& c) {
    Transform& t = c.transform();
    RectTransform* rect = t.isRect() ? static_cast<RectTransform*>(&t) : nullptr;
    return Utils::ScreenPtToRectPoint(c.engine().input().mousePosition(), rect, nullptr);
}

inline RectTransform* rectChild(Transform& parent, std::string_view name) {
    Transform* t = parent.find(name);
    return t && t->isRect() ? static_cast<RectTransform*>(t) : nullptr;
}

inline void setShown(const Ref<RectTransform>& r, bool shown) {
    if (RectTransform* t = r.get()) t->gameObject().setActive(shown);
}

} // namespace vx
