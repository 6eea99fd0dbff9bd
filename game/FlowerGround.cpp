/*
 * Grows a grid of flowers and picks free ones for bees. The children of "flowers" are the sole
 * record: their number gives both the flower count and the next grid cell, and a claim is read
 * from each flower's own bee field.
 */
#include "game/FlowerGround.h"

#include "game/Bee.h"
#include "platform/assets/Instantiate.h"
#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace vx {

VX_COMPONENT(FlowerGround) {
    t.field("ground_top", &FlowerGround::ground_top);
}

Transform* FlowerGround::flowers() const {
    return transform().find("flowers");
}

void FlowerGround::addFlower() {
    Transform* container = flowers();
    if (!container) return;
    GameObject* flower = instantiate(engine(), "prefabs/flower");
    if (!flower) return;
    flower->transform().setParent(container, true);
    // The new flower is already counted here, hence the minus one: the first gets cell 0.
    flower->transform().setLocalPosition(getPosition(container->childCount() - 1));
}

int FlowerGround::getFlowerCount() const {
    Transform* container = flowers();
    return container ? container->childCount() : 0;
}

Flower* FlowerGround::getEmptyFlower() const {
    Transform* container = flowers();
    if (!container) return nullptr;
    std::vector<Flower*>& free = _free;
    free.clear();
    for (Transform* child : container->children()) {
        GameObject& go = child->gameObject();
        if (!go.activeSelf()) continue;
        if (auto* f = go.getComponent<Flower>(); f && !f->bee) free.push_back(f);
    }
    if (free.empty()) return nullptr;
    return free[static_cast<size_t>(engine().random().range(0, static_cast<int>(free.size())))];
}

// With a plate scale of 10 by 10, cell 0 lies at (-4.5, 0, 4.5) and cell 23, column 3 of row 2, at
// (-1.5, 0, 2.5).
Vector3 FlowerGround::getPosition(int index) const {
    Vector3 scale = ground_top ? ground_top->localScale() : Vector3::one();
    float sx = scale.x / Columns;
    float sz = scale.z / Columns;
    int column = index % Columns;
    int row = index / Columns;
    return {sx * column - sx * 9 * 0.5f, 0.0f, sz * 9 * 0.5f - sz * row};
}

} // namespace vx
