#pragma once

#include "game/Flower.h"
#include "platform/core/Component.h"

#include <vector>

namespace vx {

// The flower field: bought flowers on a 10-column grid over the top plate, in the child
// "flowers" in the order they were added.
class FlowerGround : public Component {
public:
    static constexpr int Columns = 10;

    Ref<Transform> ground_top;

    void addFlower();
    int getFlowerCount() const;
    // A free flower (active, unclaimed) chosen at random; not claimed here.
    Flower* getEmptyFlower() const;
    // Local position of a grid cell.
    Vector3 getPosition(int index) const;

private:
    Transform* flowers() const;
    // Reused by getEmptyFlower, which waiting bees call twice a second.
    mutable std::vector<Flower*> _free;
};

} // namespace vx
