// Floating tips: texts made from a template that float up or down with their tweens and remove
// themselves; number tips that sum per key; world-space tips; stamped seal texts.
#include "util/Utils.h"

#include "platform/assets/Instantiate.h"
#include "platform/assets/Prefab.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/RectTransform.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tween/Actions.h"

#include <charconv>

namespace vx {

namespace {

// Null without a current engine, so each caller tests the result before it touches the tip.
GameObject* makeFromTemplate(const char* path, Transform* parent) {
    Engine* e = Engine::current();
    return e ? instantiate(*e, path, parent) : nullptr;
}

// Null when the child or its text is missing; callers then leave the text out and still run the
// tip.
Text* titleOf(GameObject& tip) {
    Transform* t = tip.transform().find("title");
    return t ? t->gameObject().getComponent<Text>() : nullptr;
}

// Any length but six is ignored, so the empty default keeps the template's own colour, and so does
// an eight-digit value with alpha.
void applyColour(Text* title, const std::string& hexcolor) {
    if (title && hexcolor.size() == 6) title->setColor(Utils::HexToColor(hexcolor));
}

// Only positive numbers get a sign added: 5 gives "+5", 0 gives "0" and -3 gives "-3".
std::string numberText(int n) {
    std::string text = n > 0 ? std::string(1, '+') : std::string();
    text += std::to_string(n);
    return text;
}

// The inverse of numberText. from_chars does not accept a leading plus, so it is skipped first:
// "+12" gives 12 and "-3" gives -3. Text that is not a number leaves 0.
int parseShown(const std::string& s) {
    const char* first = s.data();
    const char* last = first + s.size();
    if (first != last && *first == '+') ++first;
    int v = 0;
    std::from_chars(first, last, v);
    return v;
}

// Detaches the tip at once so it leaves the canvas's children, and removes it at frame end.
void dismiss(const Ref<GameObject>& tip) {
    GameObject* go = tip.get();
    if (!go) return;
    go->transform().setParent(nullptr, true);
    destroy(*go);
}

} // namespace

GameObject* Utils::tipText(Vector3 pos, const std::string& text, float duration, float delay,
                           const std::string& hexcolor, const std::string& icon, bool down,
                           std::function<void()> cb) {
    Canvas* canvas = getCanvas();
    GameObject* tip = makeFromTemplate("prefabs/tip_text", canvas ? &canvas->transform() : nullptr);
    if (!tip) return nullptr;
    Text* title = titleOf(*tip);
    if (title) title->setText(text);
    applyColour(title, hexcolor);
    Transform& t = tip->transform();
    t.setLocalPosition(pos);
    t.setLocalRotation(Quaternion::identity());
    t.setLocalScale({1.5f, 1.5f, 1});
    if (!icon.empty()) {
        if (Transform* iconObj = t.find("icon")) {
            Engine* e = Engine::current();
            // When the sprite or the image is missing, the icon child keeps the look it has in the
            // template and is still shown below.
            if (auto* sprite = e ? Resources::of(*e).load<Sprite>(icon) : nullptr)
                if (auto* image = iconObj->gameObject().getComponent<Image>())
                    image->setSprite(Ref<Sprite>(sprite));
            iconObj->gameObject().setActive(true);
        }
    }
    // The end callback runs later, when the tip may already be gone, so it holds a handle that
    // then reads empty instead of a raw pointer.
    Ref<GameObject> self(tip);
    // All tweens share one duration and delay, so they run in step. Only a MoveTo removes the tip
    // and calls cb, so the template needs exactly one: a second would call cb again.
    for (Actions* a : tip->getComponents<Actions>()) {
        a->duration = duration;
        a->delay = delay;
        if (a->type == Actions::enType::MoveTo) {
            a->moveFromPosition = pos;
            a->moveToPosition = pos + Vector3{0, down ? -100.0f : 100.0f, 0};
            a->runAction(false, [self, cb](Actions&) {
                dismiss(self);
                if (cb) cb();
            });
        } else {
            a->runAction(false);
        }
    }
    return tip;
}

GameObject* Utils::tipText(const std::string& text, float duration, float delay,
                           const std::string& hexcolor, float xoffset, float yoffset, bool down,
                           std::function<void()> cb) {
    // With yoffset 0 the tip starts at y = 200 and ends at 300, or at 100 when down is set.
    return tipText({xoffset, yoffset + 200, 0}, text, duration, delay, hexcolor, {}, down,
                   std::move(cb));
}

GameObject* Utils::tipTextWorldSpace(Vector3 wpos, const std::string& text, const std::string& icon,
                                     float duration, float delay, const std::string& hexcolor) {
    Canvas* canvas = getCanvas();
    auto* rect = canvas ? dynamic_cast<RectTransform*>(&canvas->transform()) : nullptr;
    // The point is converted once, here; the tip then moves in canvas coordinates and does not
    // follow the world point when the camera moves.
    Vector3 pos = worldPositionToRectTransformPosition(wpos, rect, nullptr);
    return tipText(pos, text, duration, delay, hexcolor, icon, false);
}

GameObject* Utils::tipTextInWorldSpace(Vector3 pos, const std::string& text, float duration,
                                       float delay, const std::string& hexcolor,
                                       const std::string&) {
    GameObject* tip = makeFromTemplate("prefabs/canvas_tip_text", nullptr);
    if (!tip) return nullptr;
    Text* title = titleOf(*tip);
    if (title) title->setText(text);
    applyColour(title, hexcolor);
    Transform& t = tip->transform();
    t.setPosition(pos);
    t.setLocalRotation(Quaternion::identity());
    t.setLocalScale(Vector3::one());
    Ref<GameObject> self(tip);
    for (Actions* a : tip->getComponents<Actions>()) {
        a->duration = duration;
        a->delay = delay;
        // The end points below are world positions, unlike those of tipText, so the tweens are
        // switched to world space before they run.
        a->isWorldPositon = true;
        if (a->type == Actions::enType::MoveTo) {
            a->moveFromPosition = pos;
            a->moveToPosition = pos + Vector3{0, 1, 0};
            a->runAction(false, [self](Actions&) {
                // This tip was made without a parent, so there is nothing to detach it from as
                // dismiss does.
                if (GameObject* go = self.get()) destroy(*go);
            });
        } else {
            a->runAction(false);
        }
    }
    return tip;
}

GameObject* Utils::showTipNumber(const std::string& key, int number, float duration, float delay,
                                 bool moveDown, const std::string& hexcolor, float xoffset,
                                 float yoffset) {
    // A tip that went without its end callback (e.g. with its scene) frees its key.
    if (auto it = s_objectByKey.find(key); it != s_objectByKey.end()) {
        // A destroyed object can still be reached until the frame ends, so a tip on its way out is
        // not added to; it gets a fresh one below.
        if (GameObject* tip = it->second.get(); tip && !tip->isDestroying()) {
            // The running total lives only in the shown text: "+5" with 3 added becomes "+8", and
            // with -5 added "0". The duration, colour and offsets of this call are ignored, as the
            // tip keeps its first ones.
            if (Text* title = titleOf(*tip))
                title->setText(numberText(parseShown(title->text()) + number));
            for (Actions* a : tip->getComponents<Actions>())
                a->delay += 1;
            return tip;
        }
        s_objectByKey.erase(it);
    }
    // The key is captured by value because the callback outlives this call. When the tip's move
    // ends it frees the key, so the next number starts a new tip from its own value.
    GameObject* tip = tipText(numberText(number), duration, delay, hexcolor, xoffset, yoffset,
                              moveDown, [key] { s_objectByKey.erase(key); });
    // A failed creation is not stored, so the map gets no empty entry for the key.
    if (tip) s_objectByKey[key] = Ref<GameObject>(tip);
    return tip;
}

void Utils::delayTipText(GameObject* go, float delay) {
    if (!go) return;
    // Every tween is put back by the same amount, so the move and the others stay in step.
    for (Actions* a : go->getComponents<Actions>())
        a->delay += delay;
}

void Utils::showSealText(const std::string& text, float, float stayTime, float angle, float xpos) {
    Canvas* canvas = getCanvas();
    GameObject* seal =
        makeFromTemplate("prefabs/seal_text", canvas ? &canvas->transform() : nullptr);
    if (!seal) return;
    // The seal's text is on its root, not on a "title" child as in the tips.
    if (Text* t = seal->getComponent<Text>()) t->setText(text);
    Transform& tr = seal->transform();
    tr.setLocalPosition({xpos, 300, 0});
    tr.setLocalEulerAngles({0, 0, angle});
    tr.setLocalScale(Vector3::one());
    Actions* first = seal->getComponent<Actions>();
    if (!first) return;
    Ref<GameObject> self(seal);
    first->runAllSiblingActions(
        false,
        [self, stayTime](Actions& longest) {
            // The stay starts only once the longest tween has ended, so the seal is up for that
            // tween's time plus stayTime. The wait runs on the seal's own component and is dropped
            // if the seal goes first.
            Utils::runDelay(
                longest,
                [self] {
                    if (GameObject* go = self.get()) destroy(*go);
                },
                stayTime);
        },
        0);
}

} // namespace vx
