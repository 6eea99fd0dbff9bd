/*
 * Turns the name or path of a UI element into pointer input: the target is resolved to a button,
 * the button to a screen pixel, and the press goes to the engine's input feed. releasePending_
 * carries the gesture into the next frame. Within a frame, beforeFrame has to run ahead of tap or
 * click, or the new press would be released before any frame has seen it.
 */
#include "app/UiDriver.h"

#include "platform/core/GameObject.h"
#include "platform/core/RectTransform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectConversion.h"

namespace vx::app {

Button* UiDriver::findButton(const std::string& target, bool isPath) const {
    Scene& scene = engine_.scene();
    if (!isPath) {
        // A new name gets an empty list here, which counts as stale and starts the scan; a name
        // that matched nothing is therefore scanned for again on each call.
        auto& list = byName_[target];
        bool stale = list.empty();
        for (const auto& r : list)
            stale |= !r;
        if (stale) {
            list.clear();
            for (Button* b : scene.findObjectsOfType<Button>(true))
                if (b->gameObject().name() == target) list.emplace_back(b);
        }
        // The list also holds inactive buttons, so activity is tested at each lookup, and a button
        // shown later is found without another scan.
        for (const auto& r : list)
            if (Button* b = r.get(); b && b->isActiveAndEnabled()) return b;
        return nullptr;
    }
    GameObject* go = scene.find(target);
    Button* b = go ? go->getComponent<Button>() : nullptr;
    return b && b->isActiveAndEnabled() ? b : nullptr;
}

InputField* UiDriver::findField(const std::string& target, bool isPath) const {
    if (isPath) {
        // Unlike a button, a field given by path is found even while its object is inactive.
        GameObject* go = engine_.scene().findIncludingInactive(target);
        return go ? go->getComponent<InputField>() : nullptr;
    }
    // The field "edtbox" beside the named button.
    Button* b = findButton(target, false);
    Transform* parent = b ? b->transform().parent() : nullptr;
    Transform* box = parent ? parent->find("edtbox") : nullptr;
    return box ? box->gameObject().getComponent<InputField>() : nullptr;
}

Vector2 UiDriver::screenCentre(const Transform& element) const {
    Vector3 centre = element.position();
    if (element.isRect()) {
        Vector3 corners[4];
        static_cast<const RectTransform&>(element).getWorldCorners(corners);
        // Corners 0 and 2 are diagonal, so their mean is the middle wherever the pivot lies: (100,
        // 200) and (300, 260) give (200, 230).
        centre = (corners[0] + corners[2]) * 0.5f;
    }
    Canvas* canvas = element.gameObject().getComponentInParent<Canvas>();
    const Camera* cam = nullptr;
    if (canvas) {
        // For nested canvases the root decides the render mode and camera; an overlay, or no
        // canvas at all, leaves the camera null.
        canvas = canvas->rootCanvas();
        cam =
            canvas->renderMode == RenderMode::ScreenSpaceOverlay ? nullptr : canvas->eventCamera();
    }
    return RectConversion::worldToScreenPoint(cam, centre);
}

// Doesn't test busy() itself: callers do so first, since a second tap would move the pointer with
// button 0 still down.
void UiDriver::tap(Vector2 screen) {
    InputFeed& feed = engine_.input().feed();
    feed.setPointer(screen);
    feed.pressButton(0);
    releasePending_ = true;
}

bool UiDriver::click(const std::string& target, bool isPath) {
    Button* b = findButton(target, isPath);
    if (!b) return false;
    tap(screenCentre(b->transform()));
    return true;
}

void UiDriver::beforeFrame() {
    // The press was sampled last frame; release it now, so press and release are two frames.
    if (!releasePending_) return;
    engine_.input().feed().releaseButton(0);
    releasePending_ = false;
}

} // namespace vx::app
