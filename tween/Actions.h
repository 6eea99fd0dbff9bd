#pragma once

#include "platform/assets/EventList.h"
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector.h"
#include "tween/ColorTarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vx {

class GameObject;
class Rigidbody;
class Transform;

// Animates one property of its scene object over time: position, rotation, local scale, colour,
// alpha, or an orbit about a point. Progress is linear in time, with an optional sine bump. A
// run waits `delay`, plays `repeat` cycles and then raises the completion event; the ping-pong
// loop alternates the direction of whole runs. One object may carry one per property.
class Actions : public Component {
public:
    enum class enType : int32_t {
        Unknown = 0,
        MoveTo = 1,
        RotateTo = 2,
        ScaleTo = 3,
        ColorTo = 4,
        AlphaTo = 5,
        RotateAround = 6,
    };

    // Receives the component that finished.
    using Callback = std::function<void(Actions&)>;

    // The completion event. Listeners configured in scene data (a target object and a message
    // registered for it) run first and stay; listeners added by code come and go with
    // runAction. A listener never receives a component that an earlier listener destroyed.
    class ActionsEvent {
    public:
        using List = EventList<const Ref<Actions>&>;

        ActionsEvent() : _list(std::make_unique<List>()) {}

        // The id removeListener takes; 0 (and nothing added) for an empty callback.
        List::Id addListener(Callback listener);
        bool removeListener(List::Id id) { return _list->remove(id); }
        // Removes the listeners added by code; the configured ones remain.
        void removeAllListeners() { _list->removeAll(); }
        size_t codeListenerCount() const { return _list->codeListenerCount(); }
        std::vector<DataListener>& dataListeners() { return _list->dataListeners(); }
        const std::vector<DataListener>& dataListeners() const { return _list->dataListeners(); }
        void invoke(Actions& finished);

        // Scene data reads and writes the configured listeners through the list.
        List& list() { return *_list; }
        const List& list() const { return *_list; }

    private:
        // Held apart so that raising can hand the whole list out and leave a fresh one.
        std::unique_ptr<List> _list;
    };

private:
    // The run state every tick reads, first so that it shares a cache line with the component.
    float _tmpDuration = 0; // time into the current cycle
    float _waitTime = 0;    // wait left before progress resumes
    int _repeat = 0;        // cycles left; 0 is idle
    bool _reverse = false;
    bool _initialized = false;
    bool _firstFlag = true; // the rigid-body lookup of the first tick is pending

public:
    // Scene-settable fields, in the order scene data lists them.
    enType type = enType::Unknown;
    Ref<Transform> moveFrom;
    Ref<Transform> moveTo;
    Ref<Transform> lookAtTarget;
    Vector3 moveFromPosition;
    Vector3 moveToPosition;
    bool useAnchorPosition = false;
    bool useRigidBody = false;
    Vector3 moveFromOffset;
    Vector3 moveToOffset;
    Vector3 scaleFrom;
    Vector3 scaleTo;
    Ref<Transform> rotateFromTarget;
    Ref<Transform> rotateToTarget;
    Vector3 rotateFrom;
    Vector3 rotateTo;
    Color colorFrom{0, 0, 0, 0};
    Color colorTo{0, 0, 0, 0};
    float alphaFrom = 0;
    float alphaTo = 0;
    Ref<Transform> center;
    Vector3 centerPositon;
    Vector3 axis;
    float angleFrom = 0;
    float angleTo = 0;
    // Legs of the ping-pong loop; negative plays for ever, 0 is no loop.
    int reverseLoopCount = 0;
    ActionsEvent _action;
    bool _runAfterLoad = false;
    // Replace the event by an empty one when it is raised, so its listeners fire once.
    bool _callbackOnce = true;
    // Cycles of a run; negative plays for ever, 0 never advances.
    int repeat = 1;
    float duration = 1;
    float delay = 0;
    bool isWorldPositon = false;
    Vector3 sinOffset;
    bool useRealTime = false;
    bool runWhenEnable = false;
    bool useEulerAngle = false;
    bool useOriginalColor = false;
    bool useSharedMaterial = false;
    float reverseLoopDelay = 0;
    bool dontAffactChildren = false;

    const char* typeName() const override { return "Actions"; }

    // Starts a run: shows its start state at once (the end state when reverse), then waits
    // `delay`. The callback replaces the code-added listeners of the completion event.
    void runAction(bool reverse = false, Callback callback = {});
    // Starts every Actions of this object with the common delay (stored in each `delay`); the
    // callback goes to the longest one, the first of equals.
    void runAllSiblingActions(bool reverse = false, Callback callback = {}, float commonDelay = 0);
    // The same with every sibling's own delay; the callback goes to the one that ends last.
    void runAllSiblingActionsNoDelay(bool reverse = false, Callback callback = {});
    // Plays one leg and, from its completion on a later frame, the next leg the other way,
    // until reverseLoopCount legs have played.
    void reverseLoopAnimation(bool reverse = false);
    // Collects the colour targets and the orbit pose; once, on the first frame or at the first
    // run, whichever comes first.
    void init();

    // Cycles still to run; 0 when idle.
    int pendingCycles() const { return _repeat; }
    bool isWaiting() const { return _repeat != 0 && _waitTime > 0; }
    size_t colorTargetCount() const { return _colorableControls.size(); }

    void onEnable() override;
    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;

private:
    void updateProperties(float d);
    void applyMove(float a, float s);
    void applyRotate(float a, float s);
    void setChildrenColor(Color clr);
    void setChildrenColorByOriginalColor(bool reverse, float t);
    void setChildrenAlpha(float alpha);
    void complete();

    std::vector<ColorTarget> _colorableControls;
    std::vector<Color> _originColors;
    Quaternion _originalRotation;
    Vector3 _orignialPosition;
    Ref<Rigidbody> _rigidbody;
};

// Scene data names the kinds.
VX_ENUM(Actions::enType, {{"Unknown", Actions::enType::Unknown},
                          {"MoveTo", Actions::enType::MoveTo},
                          {"RotateTo", Actions::enType::RotateTo},
                          {"ScaleTo", Actions::enType::ScaleTo},
                          {"ColorTo", Actions::enType::ColorTo},
                          {"AlphaTo", Actions::enType::AlphaTo},
                          {"RotateAround", Actions::enType::RotateAround}})

// In scene data the completion event is its list of configured listeners.
template <> struct Codec<Actions::ActionsEvent> {
    using ListCodec = Codec<Actions::ActionsEvent::List>;
    static void read(const Json& in, Actions::ActionsEvent& out, ReadContext& ctx) {
        ListCodec::read(in, out.list(), ctx);
    }
    static void write(const Actions::ActionsEvent& v, Json& out, WriteContext& ctx) {
        ListCodec::write(v.list(), out, ctx);
    }
    static void copy(const Actions::ActionsEvent& src, Actions::ActionsEvent& dst,
                     CloneContext& ctx) {
        ListCodec::copy(src.list(), dst.list(), ctx);
    }
};

} // namespace vx
