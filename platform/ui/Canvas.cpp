/*
 * Keeps the rect transform of a screen-space root canvas covering the screen or its camera's view,
 * and answers which camera a canvas is seen through. A layout takes the pixel area, divides it by
 * the scale factor (from the scaler or the canvas itself) and writes pivot, size, scale, rotation
 * and position to the rect transform. Enabling a canvas hands it to the engine's event system,
 * which repeats the layout every frame; disabling takes it out again.
 */
#include "platform/ui/Canvas.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/RectTransform.h"
#include "platform/render/Camera.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

namespace vx {

VX_ENUM(RenderMode, {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                     {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                     {"WorldSpace", RenderMode::WorldSpace}})

namespace {
// The camera a screen-space canvas is laid out in front of; none for overlay.
Camera* layoutCamera(const Canvas& c) {
    return c.renderMode == RenderMode::ScreenSpaceCamera ? c.worldCamera.get() : nullptr;
}

Vector2 layoutPixels(const Canvas& c) {
    if (Camera* cam = layoutCamera(c)) return cam->pixelRect().size();
    const Screen& s = c.engine().screen();
    return {static_cast<float>(s.width), static_cast<float>(s.height)};
}
} // namespace

RectTransform* Canvas::rectTransform() const {
    Transform& t = transform();
    return t.isRect() ? static_cast<RectTransform*>(&t) : nullptr;
}

bool Canvas::isRootCanvas() const {
    // A canvas higher up counts even when it is disabled, since only its presence is tested.
    for (const Transform* p = transform().parent(); p; p = p->parent())
        if (p->gameObject().getComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    // The walk goes on past the first canvas it meets, so the topmost one wins.
    for (const Transform* p = transform().parent(); p; p = p->parent())
        if (Canvas* c = p->gameObject().getComponent<Canvas>()) root = c;
    return root;
}

float Canvas::scaleFactor() const {
    if (renderMode != RenderMode::WorldSpace) {
        const CanvasScaler* scaler = gameObject().getComponent<CanvasScaler>();
        if (scaler && scaler->enabled()) return scaler->computeScaleFactor(layoutPixels(*this));
    }
    return ownScaleFactor_;
}

void Canvas::setScaleFactor(float f) {
    // Zero, negative and NaN factors become 1, because updateLayout() divides by the factor.
    ownScaleFactor_ = f > 0.0f ? f : 1.0f;
    updateLayout();
}

Camera* Canvas::eventCamera() const {
    switch (renderMode) {
    case RenderMode::ScreenSpaceOverlay:
        return nullptr;
    case RenderMode::ScreenSpaceCamera:
        return worldCamera.get();
    case RenderMode::WorldSpace:
        return worldCamera ? worldCamera.get() : Camera::main(engine());
    }
    return nullptr;
}

void Canvas::updateLayout() {
    RectTransform* rt = rectTransform();
    if (!rt || renderMode == RenderMode::WorldSpace || !isRootCanvas()) return;
    Vector2 pixels = layoutPixels(*this);
    float s = scaleFactor();
    // A 1920 by 1080 screen with a factor of 2 gives a 960 by 540 rectangle, scaled by 2 and
    // centred at (960, 540).
    Vector2 size = pixels / s;
    Vector3 position{pixels.x * 0.5f, pixels.y * 0.5f, 0.0f};
    Quaternion rotation = Quaternion::identity();
    float worldScale = s;
    if (Camera* cam = layoutCamera(*this)) {
        // std::clamp requires the near plane to be no farther than the far plane.
        float d = std::clamp(planeDistance, cam->nearClipPlane, cam->farClipPlane);
        position = cam->viewportToWorldPoint({0.5f, 0.5f, d});
        rotation = cam->transform().rotation();
        // The height of the view at distance d; orthographicSize is half of it whatever the
        // distance. With a 60 degree field of view and d = 100 it is about 115.5, so a canvas 600
        // units high is scaled by about 0.192.
        float worldHeight = cam->orthographic
                                ? 2.0f * cam->orthographicSize
                                : 2.0f * d * std::tan(cam->fieldOfView * Mathf::Deg2Rad * 0.5f);
        worldScale = size.y > 0.0f ? worldHeight / size.y : 1.0f;
    }
    // Only what changed is written, so a steady canvas keeps its subtree's cached matrices.
    if (rt->pivot() != Vector2{0.5f, 0.5f}) rt->setPivot({0.5f, 0.5f});
    if (rt->sizeDelta() != size) rt->setSizeDelta(size);
    Transform* parent = rt->parent();
    Vector3 parentScale = parent ? parent->lossyScale() : Vector3::one();
    auto inv = [](float v) { return v != 0.0f ? 1.0f / v : 1.0f; };
    // Local scale is relative to the parent, so the parent's world scale is divided out: a world
    // scale of 1 under a parent scaled by 2 needs 0.5. A zero parent scale is taken as 1 to avoid
    // dividing by zero.
    Vector3 local{worldScale * inv(parentScale.x), worldScale * inv(parentScale.y),
                  worldScale * inv(parentScale.z)};
    if (rt->localScale() != local) rt->setLocalScale(local);
    if (rt->rotation() != rotation) rt->setRotation(rotation);
    if (rt->position() != position) rt->setPosition(position);
}

void Canvas::onCreate() {
    updateLayout();
}

void Canvas::onEnable() {
    EventSystem::of(engine()).addCanvas(*this);
    updateLayout();
}

void Canvas::onDisable() {
    // Looks the service up without adding it, so disabling a canvas does not create an event
    // system.
    if (EventSystem* es = engine().service<EventSystem>()) es->removeCanvas(*this);
}

VX_COMPONENT(Canvas) {
    t.field("renderMode", &Canvas::renderMode);
    t.field("worldCamera", &Canvas::worldCamera);
    t.field("planeDistance", &Canvas::planeDistance);
    t.field("sortingOrder", &Canvas::sortingOrder);
    t.field("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit);
    // A property, so that loaded values pass through the setter's check and layout; it reads the
    // canvas's own factor, not the scaler's.
    t.property(
        "scaleFactor", [](const Canvas& c) { return c.ownScaleFactor(); },
        [](Canvas& c, float f) { c.setScaleFactor(f); });
}

} // namespace vx
