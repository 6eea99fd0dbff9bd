#pragma once

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector.h"
#include "platform/ui/PointerEvent.h"

#include <optional>
#include <vector>

namespace vx {

class Canvas;
class Graphic;
class GameObject;

// A UI element under a screen point.
struct RaycastResult {
    Ref<GameObject> gameObject;
    Ref<Graphic> graphic;
    // The root canvas it was found under.
    Ref<Canvas> canvas;
    Vector2 screenPosition;
    Vector3 worldPosition;
    // Along the canvas camera's ray; 0 for an overlay canvas.
    float distance = 0.0f;
    int sortingOrder = 0;
    // Position in its canvas's hierarchy order: a later element covers an earlier one.
    int depth = 0;
};

// The UI input of one engine: raycasts through its canvases and pointer presses turned into
// handler calls. Canvases add it to their engine when enabled. Each frame, right after input
// sampling (before any tick), it raycasts the pointer and delivers button 0's presses,
// releases, drags and clicks.
class EventSystem final : public EngineService {
public:
    // The current engine's; null when it has none.
    static EventSystem* current();
    static EventSystem& of(Engine& engine) { return engine.getOrAddService<EventSystem>(); }

    // Every UI element with raycast target on, active and enabled, whose rectangle lies under
    // the screen point, topmost first. Canvases are taken top first: overlay canvases above
    // the others, then higher sorting order, then the later one in the hierarchy; within a
    // canvas a later element (in hierarchy order) is above an earlier one. out is replaced.
    void raycastAll(Vector2 screen, std::vector<RaycastResult>& out);
    // What this frame's pointer raycast finds: at the start of the frame when button 0 is
    // pressed, held or released, else at the first question this frame.
    bool isPointerOverGameObject() { return !pointerHits().empty(); }
    const std::vector<RaycastResult>& pointerHits();

    GameObject* selectedGameObject() const { return selected_.get(); }
    // Tells the selectables on the old object they lost the selection, then the new ones.
    void setSelectedGameObject(GameObject* go);

    // Pixels the pointer moves from where it went down before a drag begins.
    float dragThreshold = 10.0f;

    void addCanvas(Canvas& c);
    void removeCanvas(Canvas& c);
    // Active root canvases, topmost first.
    std::vector<Canvas*> rootCanvases() const;
    void updateCanvasLayouts();

    void onFrameBegin(Engine& engine) override;
    void onFrameEnd(Engine& engine) override;
    void onSceneUnloading(Scene& scene) override;

private:
    void press(Vector2 position, GameObject* top);
    void move(Vector2 position);
    void release(Vector2 position, GameObject* top);

    std::vector<Ref<Canvas>> canvases_;
    std::vector<RaycastResult> frameHits_;
    Vector2 framePosition_;
    bool hitsCurrent_ = false;
    std::optional<PointerEvent> press_;
    Ref<GameObject> selected_;
};

} // namespace vx
