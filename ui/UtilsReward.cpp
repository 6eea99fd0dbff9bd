// Reward fly effects: coins and items made from templates under the canvas that fly to a target
// with their own tweens and remove themselves on arrival.
#include "util/Utils.h"

#include "platform/assets/Instantiate.h"
#include "platform/assets/Prefab.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "tween/Actions.h"

#include <string>

namespace vx {

namespace {

GameObject* copyUnderCanvas(const GameObject& tmpl) {
    Canvas* canvas = Utils::getCanvas();
    return instantiate(tmpl, canvas ? &canvas->transform() : nullptr);
}

// Off the canvas at once, so the canvas's children no longer list it; removed at frame end.
void dismiss(const Ref<GameObject>& item) {
    GameObject* go = item.get();
    if (!go || go->isDestroying()) return;
    go->transform().setParent(nullptr, true);
    destroy(*go);
}

// A copy without a tween would never arrive and so never go: such a template is refused.
bool canFly(const GameObject& tmpl, const char* operation) {
    if (tmpl.getComponent<Actions>()) return true;
    Log::error(std::string("Utils.") + operation + ": the template '" + tmpl.name() +
               "' has no Actions on its root, so it cannot fly; nothing was shown");
    return false;
}

// The item placed at a canvas point and sent on its first tween, which removes it at the end.
void flyItem(const GameObject& tmpl, Vector3 from, Vector3 to, float duration, float delay,
             std::function<void(Actions&)> cb) {
    GameObject* item = copyUnderCanvas(tmpl);
    if (!item) return;
    Transform& t = item->transform();
    t.setLocalPosition(from);
    t.setLocalScale({1.5f, 1.5f, 1.5f});
    t.setLocalRotation(Quaternion::identity());
    Actions* move = item->getComponent<Actions>();
    if (!move) return;
    move->moveFromPosition = from;
    move->moveToPosition = to;
    move->duration = duration;
    move->delay = delay;
    Ref<GameObject> self(item);
    move->runAction(false, [self, cb = std::move(cb)](Actions& finished) {
        dismiss(self);
        if (cb) cb(finished);
    });
}

} // namespace

void Utils::coinsFlyToPosition(int amount, Vector3 from, Vector3 to,
                               std::function<void(int)> callback, float scale, float offsetScale) {
    if (amount <= 0) return;
    Engine* e = Engine::current();
    Prefab* prefab = e ? Resources::of(*e).load<Prefab>("prefabs/coin") : nullptr;
    const GameObject* tmpl = prefab ? prefab->root() : nullptr;
    if (!tmpl || !canFly(*tmpl, "coinsFlyToPosition")) return;
    for (int i = 0; i < amount; ++i) {
        GameObject* coin = copyUnderCanvas(*tmpl);
        if (!coin) return;
        coin->transform().setPosition(from);
        Actions* first = coin->getComponent<Actions>();
        if (!first) return;
        // One draw per coin, so every coin bends its own way.
        const Vector2 u = e->random().insideUnitCircle();
        for (Actions* a : coin->getComponents<Actions>()) {
            if (a->type == Actions::enType::ScaleTo) {
                a->scaleFrom = {scale, scale, scale};
            } else if (a->type == Actions::enType::MoveTo) {
                a->moveFromPosition = from;
                a->moveToPosition = to;
                a->sinOffset = {u.x * offsetScale, u.y * offsetScale, 0};
            }
        }
        Ref<GameObject> self(coin);
        first->runAllSiblingActions(
            false,
            [self, i, callback](Actions&) {
                if (GameObject* go = self.get(); go && !go->isDestroying()) destroy(*go);
                if (callback) callback(i);
            },
            static_cast<float>(amount - 1 - i) * 0.05f);
    }
}

void Utils::flyRubyTo(const GameObject* itemTemplate, Vector3 from, Vector3 to,
                      std::function<void(Actions&)> cb) {
    if (itemTemplate && canFly(*itemTemplate, "flyRubyTo"))
        flyItem(*itemTemplate, from, to, 0.6f, 0, std::move(cb));
}

void Utils::showRandomEffect(const GameObject* itemTemplate, Rect rect, Vector3 targetPos) {
    if (!itemTemplate || !canFly(*itemTemplate, "showRandomEffect")) return;
    for (int i = 0; i < 10; ++i)
        flyItem(*itemTemplate, randomPositionInRect(rect), targetPos, 0.5f,
                static_cast<float>(i) * 0.1f, {});
}

} // namespace vx
