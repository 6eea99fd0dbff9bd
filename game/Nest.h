#pragma once

#include "game/Flower.h"
#include "platform/core/Component.h"

#include <vector>

namespace vx {

// The hive: a fixed set of holes under the child "holes", opened one by one in child order.
class Nest : public Component {
public:
    int width = 16;
    int height = 4;
    float hole_dist = 0.5f;

    // Hides every hole, once.
    void init();
    void onStart() override { init(); }
    NestHole* openNextHole();
    // A free hole (open, unclaimed) chosen at random; not claimed here.
    NestHole* getEmptyHole() const;
    // Layout helpers for hole grids: a hexagonal grid cell, the transform nearest the origin.
    Vector3 getPosition(Vector2Int point) const;
    static Transform* findNearestTransform(const std::vector<Transform*>& list);

    bool initialized() const { return _initialized; }

private:
    Transform* holes() const;
    bool _initialized = false;
    // Reused by getEmptyHole, which waiting bees call twice a second.
    mutable std::vector<NestHole*> _free;
};

} // namespace vx
