/*
 * Tracks which state of a controller plays and for how long. onUpdate hands the frame time to
 * update, which lets applyTransitions pick the state and then moves the clock. play and
 * applyTransitions both switch through enter, which sets state, clip, speed and time together. The
 * state and the integers each remember their controller, so after a swap neither counts for the
 * new one.
 */
#include "platform/animation/Animator.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"

namespace vx {

bool Animator::play(std::string_view stateName, float normalizedTime) {
    const AnimatorController* controller = runtimeAnimatorController.get();
    if (!controller) return false;
    if (const AnimatorState* state = controller->findState(stateName)) {
        enter(*state, normalizedTime);
        return true;
    }
    AnimationClip* clip = controller->findClip(stateName);
    if (!clip) return false;
    // A clip without a state gets a temporary state of its own name at speed 1; enter copies what
    // it needs from it.
    enter({std::string(stateName), std::string(stateName), 1}, normalizedTime);
    return true;
}

bool Animator::play(std::string_view stateName, int layer, float normalizedTime) {
    return layer == 0 && play(stateName, normalizedTime);
}

void Animator::enter(const AnimatorState& state, float normalizedTime) {
    const AnimatorController* controller = runtimeAnimatorController.get();
    AnimationClip* clip = controller ? controller->findClip(state.motion) : nullptr;
    _clip = clip;
    _stateOf = runtimeAnimatorController;
    _state = state.name;
    _stateSpeed = state.speed;
    _playing = true;
    // Starting at 0.5 in a clip of 0.8 seconds sets the clock to 0.4.
    _time = clip ? normalizedTime * clip->length : 0;
}

AnimatorStateInfo Animator::getCurrentAnimatorStateInfo(int layerIndex) const {
    if (layerIndex != 0 || !_playing) return {};
    const AnimationClip* clip = _clip.get();
    const float length = clip ? clip->length : 0;
    // _time is not wrapped at the clip's end: 1.8 seconds of a 0.8 second clip give 2.25.
    return {_state, length, length > 0 ? _time / length : 0};
}

bool Animator::hasParameter(std::string_view name) const {
    const AnimatorController* controller = runtimeAnimatorController.get();
    return controller && controller->findParameter(name);
}

bool Animator::setInteger(std::string_view name, int value) {
    if (!hasParameter(name)) return false;
    // Values set under another controller are dropped at the first write, or they would pass for
    // values of this one.
    if (_integersOf.get() != runtimeAnimatorController.get()) {
        _integers.clear();
        _integersOf = runtimeAnimatorController;
    }
    for (auto& [key, stored] : _integers)
        if (key == name) {
            stored = value;
            return true;
        }
    _integers.emplace_back(std::string(name), value);
    return true;
}

int Animator::getInteger(std::string_view name) const {
    const AnimatorController* controller = runtimeAnimatorController.get();
    const AnimatorControllerParameter* p = controller ? controller->findParameter(name) : nullptr;
    if (!p) return 0;
    if (_integersOf.get() != controller) return p->defaultInt;
    for (const auto& [key, stored] : _integers)
        if (key == name) return stored;
    return p->defaultInt;
}

void Animator::applyTransitions() {
    const AnimatorController* controller = runtimeAnimatorController.get();
    if (!controller) return;
    if (_playing && _stateOf.get() != controller) _playing = false;
    // The loop below still runs after the entry state is entered, so that state can be left within
    // the same update.
    if (!_playing)
        if (const AnimatorState* entry = controller->entryState()) enter(*entry, 0);
    for (const AnimatorStateTransition& t : controller->transitions) {
        if (!t.from.empty() && (!_playing || t.from != _state)) continue;
        // Without this, a transition from any state would restart its own target on each update
        // while its conditions hold.
        if (_playing && t.to == _state) continue;
        const AnimatorState* target = controller->findState(t.to);
        if (!target) continue;
        bool holds = true;
        // The hasParameter test matters because getInteger gives 0 for an undeclared name, which
        // could satisfy "Equals 0".
        for (const AnimatorCondition& c : t.conditions)
            if (!hasParameter(c.parameter) || !c.holds(getInteger(c.parameter))) {
                holds = false;
                break;
            }
        if (holds) {
            enter(*target, 0);
            return;
        }
    }
}

void Animator::update(float deltaTime) {
    applyTransitions();
    if (_playing && _clip) _time += deltaTime * speed * _stateSpeed;
}

void Animator::onUpdate() {
    update(engine().time().deltaTime());
}

VX_COMPONENT(Animator) {
    t.field("runtimeAnimatorController", &Animator::runtimeAnimatorController);
    t.field("speed", &Animator::speed);
}

} // namespace vx
