/*
 * Opens hive holes in child order and finds free ones for bees. A hole's active flag is the record
 * of being open, so init must hide them all before openNextHole is used; a claim is the hole's own
 * bee field.
 */
#include "game/Nest.h"

#include "game/Bee.h"
#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

#include <cmath>

namespace vx {

VX_COMPONENT(Nest) {
    t.field("width", &Nest::width);
    t.field("height", &Nest::height);
    t.field("hole_dist", &Nest::hole_dist);
}

Transform* Nest::holes() const {
    return transform().find("holes");
}

void Nest::init() {
    // The level build and onStart both get here; without the guard the later call would hide holes
    // already opened.
    if (_initialized) return;
    _initialized = true;
    if (Transform* h = holes())
        for (Transform* child : h->children())
            child->gameObject().setActive(false);
}

NestHole* Nest::openNextHole() {
    Transform* h = holes();
    if (!h) return nullptr;
    for (Transform* child : h->children()) {
        GameObject& go = child->gameObject();
        if (go.activeSelf()) continue;
        go.setActive(true);
        return go.getComponent<NestHole>();
    }
    return nullptr;
}

NestHole* Nest::getEmptyHole() const {
    Transform* h = holes();
    if (!h) return nullptr;
    std::vector<NestHole*>& free = _free;
    free.clear();
    for (Transform* child : h->children()) {
        GameObject& go = child->gameObject();
        if (!go.activeSelf()) continue;
        if (auto* hole = go.getComponent<NestHole>(); hole && !hole->bee) free.push_back(hole);
    }
    if (free.empty()) return nullptr;
    return free[static_cast<size_t>(engine().random().range(0, static_cast<int>(free.size())))];
}

// At the default sizes the row step is 0.5 * 0.8660254, about 0.433, and point (0, 0) lies at
// (-3.5, 0, 0.433).
Vector3 Nest::getPosition(Vector2Int point) const {
    const float d = hole_dist;
    const float r = d * 0.8660254f;
    return {d * point.x + d * 0.5f - d * (width - 1) * 0.5f, 0.0f,
            r * (height - 1) * 0.5f - r * 0.5f - r * point.y};
}

Transform* Nest::findNearestTransform(const std::vector<Transform*>& list) {
    Transform* best = nullptr;
    // Squared distances from 2^31 up are passed over, so a list of only such transforms gives
    // null, as an empty one does; of equals the first wins.
    float bound = std::ldexp(1.0f, 31);
    for (Transform* t : list) {
        float d = t->localPosition().sqrMagnitude();
        if (d < bound) {
            bound = d;
            best = t;
        }
    }
    return best;
}

} // namespace vx
