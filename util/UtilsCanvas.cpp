/*
 * Finds the scene's canvas, reads rectangles from it, turns world or screen points into a
 * rectangle's local coordinates, and sizes labels to their text. Two lookups feed this: getCanvas
 * keeps its result in s_canvas, while canvasObjectRect searches by name on each call. The point
 * conversions use the canvas's render mode to decide which camera, if any, the screen point is
 * cast through. A missing engine, canvas or rectangle leads to a null or default result, so
 * callers get no error to catch.
 */
#include "util/Utils.h"

#include "platform/core/GameObject.h"
#include "platform/core/RectTransform.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectConversion.h"
#include "platform/ui/Text.h"

namespace vx {

namespace {

// The cast is valid only because isRect() is tested first; null goes in and comes out as null.
RectTransform* rectOf(Transform* t) {
    return t && t->isRect() ? static_cast<RectTransform*>(t) : nullptr;
}

RectTransform* canvasObjectRect() {
    Engine* e = Engine::current();
    GameObject* go = e ? e->scene().find("Canvas") : nullptr;
    return go ? rectOf(&go->transform()) : nullptr;
}

} // namespace

// A failed search stores null in s_canvas, so the next call searches again.
Canvas* Utils::getCanvas() {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    // A canvas of another engine's scene is as stale as a destroyed one.
    if (Canvas* cached = s_canvas.get(); cached && &cached->scene() == &e->scene()) return cached;
    GameObject* go = e->scene().find("Canvas");
    s_canvas = go ? go->getComponent<Canvas>() : nullptr;
    return s_canvas.get();
}

Rect Utils::getCanvasRect() {
    Canvas* c = getCanvas();
    return c ? getControlRect(&c->transform()) : Rect{};
}

Rect Utils::getControlRect(Transform* t) {
    RectTransform* rt = rectOf(t);
    return rt ? rt->rect() : Rect{};
}

// Needs no Canvas component on the object found, unlike getCanvasRect.
Rect Utils::getScreenRect() {
    RectTransform* rt = canvasObjectRect();
    return rt ? rt->rect() : Rect{};
}

// Compares heights only: a screen 1080 high with a reference height of 720 gives 1.5. The test for
// a positive reference height also keeps the division away from zero.
float Utils::getCanvasScale() {
    Canvas* c = getCanvas();
    CanvasScaler* scaler = c ? c->gameObject().getComponent<CanvasScaler>() : nullptr;
    if (!scaler || scaler->referenceResolution.y <= 0.0f) return 1.0f;
    return static_cast<float>(c->engine().screen().height) / scaler->referenceResolution.y;
}

Rect Utils::makeRect(float centerx, float centery, float width, float height) {
    return {centerx - width / 2, centery - height / 2, width, height};
}

// Each axis scales its own draw: 0 lands on the rect's x or y, 1 on the opposite edge.
Vector3 Utils::randomPositionInRect(Rect rect) {
    Engine* e = Engine::current();
    if (!e) return {rect.x, rect.y, 0};
    // Two statements: r1 is drawn before r2.
    float r1 = e->random().value();
    float r2 = e->random().value();
    return {rect.x + rect.width * r1, rect.y + rect.height * r2, 0};
}

// Compares root objects only, so a nested object of that name is not found; among equal names the
// first root wins.
GameObject* Utils::FindTopObject(std::string_view name) {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    for (Transform* root : e->scene().rootTransforms())
        if (root->gameObject().name() == name) return &root->gameObject();
    return nullptr;
}

Vector3 Utils::worldPositionToRectTransformPosition(Vector3 wpos, RectTransform* rect,
                                                    Camera* camera) {
    Camera* cam = camera ? camera : Camera::main();
    Vector2 screen = RectConversion::worldToScreenPoint(cam, wpos);
    if (!rect) rect = canvasObjectRect();
    if (!rect) return {};
    // The way back from screen to rectangle may need another camera than the one that projected
    // wpos. Without a canvas, or in any other render mode, both steps use cam.
    Camera* through = cam;
    if (Canvas* canvas = getCanvas()) {
        if (canvas->renderMode == RenderMode::ScreenSpaceOverlay)
            through = nullptr;
        else if (canvas->renderMode == RenderMode::ScreenSpaceCamera)
            through = canvas->worldCamera.get();
    }
    Vector2 local;
    if (!RectConversion::screenPointToLocalPointInRectangle(*rect, screen, through, local))
        return {};
    return {local.x, local.y, 0};
}

// A null rect ends the call here, whereas worldPositionToRectTransformPosition falls back to the
// canvas object's rectangle.
Vector2 Utils::ScreenPtToRectPoint(Vector2 screen, RectTransform* rect, Camera* camera) {
    if (!rect) return {};
    Camera* cam = camera ? camera : Camera::main();
    if (Canvas* canvas = getCanvas()) {
        if (canvas->renderMode == RenderMode::ScreenSpaceCamera) cam = canvas->worldCamera.get();
        // An overlay canvas lies in screen pixels: a camera's ray would land elsewhere.
        else if (canvas->renderMode == RenderMode::ScreenSpaceOverlay)
            cam = nullptr;
    }
    Vector2 local;
    if (!RectConversion::screenPointToLocalPointInRectangle(*rect, screen, cam, local)) return {};
    return local;
}

int Utils::CalculateLengthOfText(std::string_view message, Text* tex) {
    Font* font = tex ? tex->font() : nullptr;
    if (!font) return 0;
    // The request and the measurement must keep the same text, size and style.
    font->requestCharacters(message, tex->fontSize, tex->fontStyle);
    return font->textWidth(message, tex->fontSize, tex->fontStyle);
}

// Changes the width alone. A label without a font measures 0 and is set to that width.
void Utils::FitLableWith(Text* text) {
    RectTransform* rt = text ? rectOf(&text->transform()) : nullptr;
    if (!rt) return;
    rt->setSizeWithCurrentAnchors(RectAxis::Horizontal,
                                  static_cast<float>(CalculateLengthOfText(text->text(), text)));
}

} // namespace vx
