#include "platform/animation/AnimatorController.h"

namespace vx {

AnimationClip* AnimatorController::findClip(std::string_view name) const {
    for (const Ref<AnimationClip>& ref : animationClips)
        if (AnimationClip* clip = ref.get(); clip && clip->name() == name) return clip;
    return nullptr;
}

} // namespace vx
