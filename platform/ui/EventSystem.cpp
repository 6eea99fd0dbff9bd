#include "platform/ui/EventSystem.h"

#include "platform/core/GameObject.h"
#include "platform/core/RectTransform.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectConversion.h"
#include "platform/ui/Selectable.h"

#include <algorithm>

namespace vx {

namespace {

struct Walk {
    Vector3 origin;
    Vector3 direction;
    bool line;
    Vector2 screen;
    Canvas* canvas;
    int depth = 0;
    std::vector<RaycastResult>* hits;
};

// The geometric test comes first: it is cheaper than finding the graphic among the
// components, and most elements are not under the point.
void visit(Transform& t, Walk& w) {
    GameObject& go = t.gameObject();
    // An object whose destruction is pending takes no more input.
    if (!go.activeInHierarchy() || go.isDestroying()) return;
    int depth = w.depth++;
    if (t.isRect()) {
        const auto& rt = static_cast<const RectTransform&>(t);
        Vector2 p;
        float dist;
        if (RectConversion::intersect(rt.localToWorldMatrix(), w.origin, w.direction, w.line, p,
                                      dist)) {
            Rect r = rt.rect();
            // A negative size flips the rectangle.
            float x0 = std::min(r.x, r.x + r.width), x1 = std::max(r.x, r.x + r.width);
            float y0 = std::min(r.y, r.y + r.height), y1 = std::max(r.y, r.y + r.height);
            if (p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1) {
                for (const auto& c : go.components()) {
                    if (c.get() == &t) continue;
                    auto* g = dynamic_cast<Graphic*>(c.get());
                    if (!g || !g->raycastTarget || !g->enabled() || g->isDestroying()) continue;
                    RaycastResult hit;
                    hit.gameObject = &go;
                    hit.graphic = g;
                    hit.canvas = w.canvas;
                    hit.screenPosition = w.screen;
                    hit.worldPosition = w.origin + w.direction * dist;
                    hit.distance = w.line ? 0.0f : dist;
                    hit.sortingOrder = w.canvas->sortingOrder;
                    hit.depth = depth;
                    w.hits->push_back(std::move(hit));
                }
            }
        }
    }
    for (Transform* child : t.children())
        visit(*child, w);
}

// Sibling indices from the scene root down: compares objects in hierarchy order.
std::vector<int> hierarchyPath(const Transform& t) {
    std::vector<int> path;
    for (const Transform* p = &t; p; p = p->parent()) {
        if (p->parent()) {
            path.push_back(p->siblingIndex());
        } else {
            const auto& roots = p->gameObject().scene().rootTransforms();
            auto it = std::find(roots.begin(), roots.end(), p);
            path.push_back(static_cast<int>(it - roots.begin()));
        }
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// The object that takes an event of handler kind H: the first from go up its parents with an
// active, enabled H.
template <class H> GameObject* handlerObject(GameObject* go) {
    for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        for (const auto& c : t->gameObject().components())
            if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) return &t->gameObject();
    return nullptr;
}

// Calls fn on each active, enabled H of the object; handlers may destroy anything meanwhile.
template <class H, class Fn> void sendTo(const Ref<GameObject>& target, Fn&& fn) {
    GameObject* go = target.get();
    if (!go) return;
    std::vector<Ref<Component>> handlers;
    for (const auto& c : go->components())
        if (dynamic_cast<H*>(c.get())) handlers.emplace_back(c.get());
    for (const Ref<Component>& r : handlers) {
        Component* c = r.get();
        if (c && c->isActiveAndEnabled()) fn(*dynamic_cast<H*>(c));
    }
}

Camera* cameraOf(GameObject* go) {
    Canvas* c = go ? go->getComponentInParent<Canvas>(true) : nullptr;
    return c ? c->rootCanvas()->eventCamera() : nullptr;
}

} // namespace

EventSystem* EventSystem::current() {
    Engine* e = Engine::current();
    return e ? e->service<EventSystem>() : nullptr;
}

void EventSystem::addCanvas(Canvas& c) {
    removeCanvas(c);
    canvases_.emplace_back(c);
}

void EventSystem::removeCanvas(Canvas& c) {
    std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.get() == &c; });
}

std::vector<Canvas*> EventSystem::rootCanvases() const {
    struct Entry {
        Canvas* canvas;
        bool overlay;
        std::vector<int> path;
    };
    std::vector<Entry> list;
    for (const Ref<Canvas>& r : canvases_) {
        Canvas* c = r.get();
        if (!c || !c->isActiveAndEnabled() || !c->rectTransform() || !c->isRootCanvas()) continue;
        bool overlay = c->renderMode == RenderMode::ScreenSpaceOverlay ||
                       (c->renderMode == RenderMode::ScreenSpaceCamera && !c->worldCamera);
        list.push_back({c, overlay,
                        canvases_.size() > 1 ? hierarchyPath(c->transform()) : std::vector<int>{}});
    }
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
        if (a.overlay != b.overlay) return a.overlay;
        if (a.canvas->sortingOrder != b.canvas->sortingOrder)
            return a.canvas->sortingOrder > b.canvas->sortingOrder;
        return a.path > b.path;
    });
    std::vector<Canvas*> out;
    out.reserve(list.size());
    for (const Entry& e : list)
        out.push_back(e.canvas);
    return out;
}

void EventSystem::updateCanvasLayouts() {
    for (const Ref<Canvas>& r : canvases_)
        if (Canvas* c = r.get(); c && c->isActiveAndEnabled()) c->updateLayout();
}

void EventSystem::raycastAll(Vector2 screen, std::vector<RaycastResult>& out) {
    out.clear();
    std::vector<RaycastResult> canvasHits;
    for (Canvas* canvas : rootCanvases()) {
        canvas->updateLayout();
        Camera* cam = canvas->eventCamera();
        // A world canvas no camera looks at cannot be pointed at.
        if (!cam && canvas->renderMode == RenderMode::WorldSpace) continue;
        if (cam) {
            Rect px = cam->pixelRect();
            if (screen.x < px.xMin() || screen.x > px.xMax() || screen.y < px.yMin() ||
                screen.y > px.yMax())
                continue;
        }
        Ray ray = RectConversion::screenPointToRay(cam, screen);
        canvasHits.clear();
        Walk w{ray.origin, ray.direction, cam == nullptr, screen, canvas, 0, &canvasHits};
        visit(canvas->transform(), w);
        out.insert(out.end(), canvasHits.rbegin(), canvasHits.rend());
    }
}

void EventSystem::setSelectedGameObject(GameObject* go) {
    if (selected_.get() == go) return;
    Ref<GameObject> previous(go);
    std::swap(previous, selected_);
    sendTo<Selectable>(previous, [](Selectable& s) { s.onDeselect(); });
    // A deselect handler may have selected something else meanwhile.
    if (selected_.get() == go) sendTo<Selectable>(selected_, [](Selectable& s) { s.onSelect(); });
}

// Each step settles press_ before any handler runs and hands handlers a copy: a handler may
// change the scene, which drops the press altogether.
void EventSystem::press(Vector2 position, GameObject* top) {
    PointerEvent ev;
    ev.position = ev.pressPosition = position;
    ev.hit = top;
    ev.pointerPress = handlerObject<PointerHandler>(top);
    ev.pointerDrag = handlerObject<DragHandler>(top);
    ev.pressCamera = cameraOf(top);
    ev.eligibleForClick = true;
    press_ = ev;
    // Pressing anything that cannot be selected clears the selection (an input field loses
    // its focus when the player taps elsewhere).
    GameObject* pressed = ev.pointerPress.get();
    setSelectedGameObject(pressed && pressed->getComponent<Selectable>() ? pressed : nullptr);
    sendTo<PointerHandler>(ev.pointerPress, [&](PointerHandler& h) { h.onPointerDown(ev); });
}

void EventSystem::move(Vector2 position) {
    PointerEvent ev = *press_;
    ev.delta = position - ev.position;
    ev.position = position;
    bool begin = !ev.dragging && ev.pointerDrag &&
                 Vector2::distance(position, ev.pressPosition) >= dragThreshold;
    Ref<GameObject> released;
    if (begin) {
        ev.dragging = true;
        // The drag takes the press over from a different object: its release is no click.
        if (ev.pointerPress != ev.pointerDrag) {
            released = ev.pointerPress;
            ev.eligibleForClick = false;
            ev.pointerPress = nullptr;
        }
    }
    *press_ = ev;
    if (released) sendTo<PointerHandler>(released, [&](PointerHandler& h) { h.onPointerUp(ev); });
    if (begin) sendTo<DragHandler>(ev.pointerDrag, [&](DragHandler& h) { h.onBeginDrag(ev); });
    if (ev.dragging && (ev.delta.x != 0.0f || ev.delta.y != 0.0f))
        sendTo<DragHandler>(ev.pointerDrag, [&](DragHandler& h) { h.onDrag(ev); });
}

void EventSystem::release(Vector2 position, GameObject* top) {
    PointerEvent ev = *press_;
    press_.reset();
    ev.delta = position - ev.position;
    ev.position = position;
    ev.hit = top;
    Ref<GameObject> clickTarget = handlerObject<PointerHandler>(top);
    sendTo<PointerHandler>(ev.pointerPress, [&](PointerHandler& h) { h.onPointerUp(ev); });
    if (ev.eligibleForClick && ev.pointerPress && clickTarget == ev.pointerPress)
        sendTo<PointerHandler>(ev.pointerPress, [&](PointerHandler& h) { h.onPointerClick(ev); });
    if (ev.dragging) sendTo<DragHandler>(ev.pointerDrag, [&](DragHandler& h) { h.onEndDrag(ev); });
}

const std::vector<RaycastResult>& EventSystem::pointerHits() {
    if (!hitsCurrent_) {
        raycastAll(framePosition_, frameHits_);
        hitsCurrent_ = true;
    }
    return frameHits_;
}

void EventSystem::onFrameBegin(Engine& engine) {
    Input& in = engine.input();
    Vector2 pos = in.mousePosition();
    framePosition_ = pos;
    hitsCurrent_ = false;
    // A pointer that is neither pressed, held nor released delivers nothing: its raycast waits
    // for a question, but the frame's components still see laid-out canvases.
    if (!in.getMouseButtonDown(0) && !in.getMouseButtonUp(0) && !in.getMouseButton(0)) {
        updateCanvasLayouts();
        return;
    }
    const auto& hits = pointerHits();
    Ref<GameObject> top = hits.empty() ? Ref<GameObject>() : hits.front().gameObject;
    if (in.getMouseButtonDown(0)) press(pos, top.get());
    if (press_ && (in.getMouseButton(0) || in.getMouseButtonUp(0))) move(pos);
    if (press_ && in.getMouseButtonUp(0)) release(pos, top.get());
}

void EventSystem::onFrameEnd(Engine&) {
    // The backend draws between frames, from laid-out canvases.
    updateCanvasLayouts();
}

void EventSystem::onSceneUnloading(Scene&) {
    press_.reset();
    frameHits_.clear();
    hitsCurrent_ = false;
    selected_ = nullptr;
}

} // namespace vx
