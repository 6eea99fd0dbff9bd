#pragma once

#include "platform/assets/Asset.h"
#include "platform/core/Ref.h"

#include <string>
#include <vector>

namespace vx {

// A clip as the animator sees it: a name (Asset::name) and a length in seconds. Key frames are
// not modelled yet; nothing here samples a pose.
class AnimationClip : public Asset {
public:
    AnimationClip() : Asset("animation_clip") {}
    AnimationClip(std::string clipName, float seconds) : AnimationClip() {
        setName(std::move(clipName));
        length = seconds;
    }
    float length = 0;
};

// The clips an animator can play; a state is named after its clip.
class AnimatorController : public Asset {
public:
    AnimatorController() : Asset("animator_controller") {}
    // In the controller's order; an entry reads empty once its clip is unloaded.
    std::vector<Ref<AnimationClip>> animationClips;
    // The first clip named exactly name; null when there is none.
    AnimationClip* findClip(std::string_view name) const;
};

} // namespace vx
