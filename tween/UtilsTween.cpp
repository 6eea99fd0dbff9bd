/*
 * Starts one-shot tweens on a transform. A call reuses or adds the Actions component of its kind,
 * fills in the start and end values, and passes it to play, which sets the timing and starts the
 * run. The values must be in place before play, because runAction applies the start state
 * immediately. The returned handle is weak and becomes empty once the tween finishes and its
 * component is destroyed.
 */
#include "util/Utils.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/RectTransform.h"
#include "platform/core/Transform.h"
#include "tween/Actions.h"

namespace vx {

namespace {

using Kind = Actions::enType;

// The object's first Actions of the kind, in component order, or a new one.
Actions& addOrGetActionsComponentByType(Transform& transform, Kind kind) {
    GameObject& go = transform.gameObject();
    // Reuse means a second tween of the same kind takes over from a running one: runAction drops
    // the earlier code-added listener, so the earlier callback does not run.
    for (Actions* a : go.getComponents<Actions>())
        if (a->type == kind) return *a;
    return go.addComponent<Actions>();
}

// Plays the configured component once; at the end it is destroyed at once, then the caller's
// callback runs.
Ref<Actions> play(Actions& a, Kind kind, float duration, float delay,
                  std::function<void()> callback) {
    // Must precede runAction, whose init uses the type to decide whether to collect colour targets
    // or record the orbit pose.
    a.type = kind;
    a.duration = duration;
    a.delay = delay;
    // Destroying first lets the callback start another tween of this kind on a fresh component.
    // With _callbackOnce set, as it is by default, complete() has moved the event into a local, so
    // this closure outlives the component.
    a.runAction(false, [callback = std::move(callback)](Actions& finished) {
        destroyImmediate(finished);
        if (callback) callback();
    });
    return Ref<Actions>(a);
}

// Mode 2 is only called on UI elements (checked before).
void setMoveStart(Actions& a, Transform& t, int worldSpace) {
    switch (worldSpace) {
    case 0:
        a.moveFromPosition = t.position();
        a.isWorldPositon = true;
        break;
    case 1:
        a.moveFromPosition = t.localPosition();
        a.isWorldPositon = false;
        break;
    case 2: {
        const Vector2 p = static_cast<RectTransform&>(t).anchoredPosition();
        a.moveFromPosition = {p.x, p.y, 0};
        // applyMove tests the world flag before the anchored one, so it has to be false here.
        a.isWorldPositon = false;
        a.useAnchorPosition = true;
        break;
    }
    // An unknown mode keeps the start point, start transform and space already on the component.
    default:
        return;
    }
    // A start transform left on a reused component would override the start just set.
    a.moveFrom = nullptr;
}

// Called before the component lookup, so a refused move adds no component, and the unchecked
// RectTransform cast in setMoveStart is not reached.
bool anchoredModeAllowed(Transform& t, int worldSpace) {
    if (worldSpace != 2 || t.isRect()) return true;
    Log::error("Utils.MoveTo: mode 2 moves a UI element's anchored position, and '" +
               t.gameObject().name() + "' is no UI element; nothing was changed");
    return false;
}

// The angles are read in the space applyRotate will write, so the turn begins at the current pose.
Vector3 currentAngles(Transform& t, bool worldSpace) {
    return worldSpace ? t.eulerAngles() : t.localEulerAngles();
}

} // namespace

// The alphas are factors on each target's collected alpha: with an original of 0.8, going from 1
// to 0.5 passes 0.6 halfway and ends at 0.4.
Ref<Actions> Utils::AlphaTo(Transform& transform, float duration, float alphaFrom, float alphaTo,
                            std::function<void()> callback, float delay) {
    Actions& a = addOrGetActionsComponentByType(transform, Kind::AlphaTo);
    a.alphaFrom = alphaFrom;
    a.alphaTo = alphaTo;
    return play(a, Kind::AlphaTo, duration, delay, std::move(callback));
}

Ref<Actions> Utils::MoveTo(Transform& transform, float duration, Transform& moveTo, int worldSpace,
                           std::function<void()> callback, float delay) {
    if (!anchoredModeAllowed(transform, worldSpace)) return {};
    Actions& a = addOrGetActionsComponentByType(transform, Kind::MoveTo);
    setMoveStart(a, transform, worldSpace);
    // applyMove reads this transform again at each step, so a moving target is followed; if it is
    // destroyed, the last position read remains the end.
    a.moveTo = &moveTo;
    return play(a, Kind::MoveTo, duration, delay, std::move(callback));
}

Ref<Actions> Utils::MoveTo(Transform& transform, float duration, Vector3 position, int worldSpace,
                           std::function<void()> callback, float delay) {
    if (!anchoredModeAllowed(transform, worldSpace)) return {};
    Actions& a = addOrGetActionsComponentByType(transform, Kind::MoveTo);
    setMoveStart(a, transform, worldSpace);
    a.moveToPosition = position;
    // An end transform left on a reused component would send it somewhere else.
    a.moveTo = nullptr;
    return play(a, Kind::MoveTo, duration, delay, std::move(callback));
}

Ref<Actions> Utils::ScaleTo(Transform& transform, float duration, Vector3 scale, bool worldSpace,
                            std::function<void()> callback, float delay) {
    Actions& a = addOrGetActionsComponentByType(transform, Kind::ScaleTo);
    // Starting from the current scale lets a replaced tween continue without a jump.
    a.scaleFrom = transform.localScale();
    a.scaleTo = scale;
    a.isWorldPositon = worldSpace;
    return play(a, Kind::ScaleTo, duration, delay, std::move(callback));
}

Ref<Actions> Utils::RotateTo(Transform& transform, float duration, Vector3 rotation,
                             bool worldSpace, std::function<void()> callback, float delay) {
    Actions& a = addOrGetActionsComponentByType(transform, Kind::RotateTo);
    a.rotateFrom = currentAngles(transform, worldSpace);
    // A start target left on a reused component would overwrite rotateFrom at the first step.
    a.rotateFromTarget = nullptr;
    a.rotateTo = rotation;
    a.rotateToTarget = nullptr;
    a.isWorldPositon = worldSpace;
    return play(a, Kind::RotateTo, duration, delay, std::move(callback));
}

Ref<Actions> Utils::RotateTo(Transform& transform, float duration, Transform& target,
                             bool worldSpace, std::function<void()> callback, float delay) {
    Actions& a = addOrGetActionsComponentByType(transform, Kind::RotateTo);
    a.rotateFrom = currentAngles(transform, worldSpace);
    a.rotateFromTarget = nullptr;
    // rotateTo is refreshed from the target at each step, so no end angles are stored here.
    a.rotateToTarget = &target;
    a.isWorldPositon = worldSpace;
    return play(a, Kind::RotateTo, duration, delay, std::move(callback));
}

Ref<Actions> Utils::RotateAround(Transform& transform, float duration, Transform* center,
                                 Vector3 axis, float angleFrom, float angleTo,
                                 std::function<void()> callback, float delay) {
    Actions& a = addOrGetActionsComponentByType(transform, Kind::RotateAround);
    a.axis = axis;
    // With a null center the orbit uses the component's stored centerPositon.
    a.center = center;
    // Both angles are measured from the pose recorded by init, not from the previous step: 0 to 90
    // stands at 45 halfway, and a nonzero angleFrom shows at once.
    a.angleFrom = angleFrom;
    a.angleTo = angleTo;
    return play(a, Kind::RotateAround, duration, delay, std::move(callback));
}

} // namespace vx
