#include "tween/Actions.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Rigidbody.h"
#include "util/Utils.h"

#include <algorithm>

namespace vx {

Actions::ActionsEvent::List::Id Actions::ActionsEvent::addListener(Callback listener) {
    if (!listener) return 0;
    // Listeners see the component through a weak handle, so one destroyed by an earlier
    // listener of the same raise is never handed on.
    return _list->add([fn = std::move(listener)](const Ref<Actions>& finished) {
        if (Actions* a = finished.get()) fn(*a);
    });
}

void Actions::ActionsEvent::invoke(Actions& finished) {
    Ref<Actions> handle(finished);
    _list->invoke(handle);
}

void Actions::init() {
    if (_initialized) return;
    _initialized = true;
    if (type == enType::ColorTo || type == enType::AlphaTo)
        collectColorTargets(gameObject(), dontAffactChildren, useSharedMaterial, _colorableControls,
                            _originColors);
    if (type == enType::RotateAround) {
        _originalRotation = transform().rotation();
        _orignialPosition = transform().position();
    }
    if (_runAfterLoad) {
        if (reverseLoopCount != 0)
            // The wait lives on this component, so it never outlives it.
            Utils::runDelay(
                *this, [this] { reverseLoopAnimation(false); }, reverseLoopDelay);
        else
            runAction(false, {});
    }
}

void Actions::runAction(bool reverse, Callback callback) {
    init();
    _tmpDuration = 0;
    _waitTime = delay;
    _repeat = repeat;
    _reverse = reverse;
    _action.removeAllListeners();
    if (callback) _action.addListener(std::move(callback));
    updateProperties(0);
}

void Actions::runAllSiblingActions(bool reverse, Callback callback, float commonDelay) {
    std::vector<Actions*> all = gameObject().getComponents<Actions>();
    Actions* longest = nullptr;
    for (Actions* a : all)
        if (!longest || a->duration > longest->duration) longest = a;
    for (Actions* a : all) {
        a->delay = commonDelay;
        a->runAction(reverse, a == longest ? std::move(callback) : Callback{});
    }
}

void Actions::runAllSiblingActionsNoDelay(bool reverse, Callback callback) {
    std::vector<Actions*> all = gameObject().getComponents<Actions>();
    Actions* last = nullptr;
    for (Actions* a : all)
        if (!last || a->duration + a->delay > last->duration + last->delay) last = a;
    for (Actions* a : all)
        a->runAction(reverse, a == last ? std::move(callback) : Callback{});
}

void Actions::reverseLoopAnimation(bool reverse) {
    if (reverseLoopCount == 0) return;
    if (reverseLoopCount > 0) --reverseLoopCount;
    runAction(reverse, [reverse](Actions& self) {
        // The next leg starts on a later frame, not inside this frame tick; the wait belongs
        // to the component and is dropped with it.
        Actions* loop = &self;
        Utils::runDelay(
            self, [loop, reverse] { loop->reverseLoopAnimation(!reverse); }, 0, true);
    });
}

void Actions::onEnable() {
    if (!runWhenEnable) return;
    if (reverseLoopCount != 0)
        reverseLoopAnimation(false);
    else
        runAction(false, {});
}

void Actions::onStart() {
    init();
}

void Actions::onUpdate() {
    if (_firstFlag) {
        _firstFlag = false;
        _rigidbody = gameObject().getComponent<Rigidbody>();
    }
    if (_repeat == 0 || type == enType::Unknown) return;
    const Time& clock = engine().time();
    const float dt = useRealTime ? clock.unscaledDeltaTime() : clock.deltaTime();
    if (_waitTime > 0) {
        // The surplus of the wait is dropped: progress starts on the next tick.
        _waitTime = std::max(_waitTime - dt, 0.0f);
        return;
    }
    _tmpDuration += dt;
    // A cycle without length shows its end state at once (and never divides 0 by 0).
    updateProperties(duration > 0 ? std::min(_tmpDuration / duration, 1.0f) : 1.0f);
    if (_tmpDuration < duration) return;
    _tmpDuration = 0;
    if (_repeat < 0) {
        _waitTime = delay;
        return;
    }
    if (--_repeat == 0) complete();
}

void Actions::complete() {
    // Raised last in the frame tick: a listener may start a new run here or destroy this
    // component, and nothing of it is touched afterwards.
    if (_callbackOnce) {
        ActionsEvent fired = std::move(_action);
        _action = ActionsEvent();
        fired.invoke(*this);
    } else {
        _action.invoke(*this);
    }
}

void Actions::onDestroy() {
    _action.removeAllListeners();
}

// "type" names the component type in scene data, so the kind of tween is "kind" there.
VX_COMPONENT(Actions) {
    t.field("kind", &Actions::type);
    t.field("moveFrom", &Actions::moveFrom);
    t.field("moveTo", &Actions::moveTo);
    t.field("lookAtTarget", &Actions::lookAtTarget);
    t.field("moveFromPosition", &Actions::moveFromPosition);
    t.field("moveToPosition", &Actions::moveToPosition);
    t.field("useAnchorPosition", &Actions::useAnchorPosition);
    t.field("useRigidBody", &Actions::useRigidBody);
    t.field("moveFromOffset", &Actions::moveFromOffset);
    t.field("moveToOffset", &Actions::moveToOffset);
    t.field("scaleFrom", &Actions::scaleFrom);
    t.field("scaleTo", &Actions::scaleTo);
    t.field("rotateFromTarget", &Actions::rotateFromTarget);
    t.field("rotateToTarget", &Actions::rotateToTarget);
    t.field("rotateFrom", &Actions::rotateFrom);
    t.field("rotateTo", &Actions::rotateTo);
    t.field("colorFrom", &Actions::colorFrom);
    t.field("colorTo", &Actions::colorTo);
    t.field("alphaFrom", &Actions::alphaFrom);
    t.field("alphaTo", &Actions::alphaTo);
    t.field("center", &Actions::center);
    t.field("centerPositon", &Actions::centerPositon);
    t.field("axis", &Actions::axis);
    t.field("angleFrom", &Actions::angleFrom);
    t.field("angleTo", &Actions::angleTo);
    t.field("reverseLoopCount", &Actions::reverseLoopCount);
    t.field("_action", &Actions::_action);
    t.field("_runAfterLoad", &Actions::_runAfterLoad);
    t.field("_callbackOnce", &Actions::_callbackOnce);
    t.field("repeat", &Actions::repeat);
    t.field("duration", &Actions::duration);
    t.field("delay", &Actions::delay);
    t.field("isWorldPositon", &Actions::isWorldPositon);
    t.field("sinOffset", &Actions::sinOffset);
    t.field("useRealTime", &Actions::useRealTime);
    t.field("runWhenEnable", &Actions::runWhenEnable);
    t.field("useEulerAngle", &Actions::useEulerAngle);
    t.field("useOriginalColor", &Actions::useOriginalColor);
    t.field("useSharedMaterial", &Actions::useSharedMaterial);
    t.field("reverseLoopDelay", &Actions::reverseLoopDelay);
    t.field("dontAffactChildren", &Actions::dontAffactChildren);
}

} // namespace vx
