#include "platform/animation/Animator.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"

namespace vx {

bool Animator::play(std::string_view stateName, float normalizedTime) {
    AnimatorController* controller = runtimeAnimatorController.get();
    AnimationClip* clip = controller ? controller->findClip(stateName) : nullptr;
    if (!clip) return false;
    _clip = clip;
    _state = std::string(stateName);
    _time = normalizedTime * clip->length;
    return true;
}

AnimatorStateInfo Animator::getCurrentAnimatorStateInfo(int layerIndex) const {
    AnimationClip* clip = _clip.get();
    if (layerIndex != 0 || !clip) return {};
    float length = clip->length;
    return {_state, length, length > 0 ? _time / length : 0};
}

void Animator::onUpdate() {
    if (_clip) _time += engine().time().deltaTime() * speed;
}

VX_COMPONENT(Animator) {
    t.field("runtimeAnimatorController", &Animator::runtimeAnimatorController);
    t.field("speed", &Animator::speed);
}

} // namespace vx
