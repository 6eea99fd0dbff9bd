#pragma once

#include "platform/animation/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <string>

namespace vx {

// Where the current state of one layer stands.
struct AnimatorStateInfo {
    std::string name;
    // Seconds of the state's clip; 0 without a state.
    float length = 0;
    // Played time over length: 2.25 is a quarter into the third loop.
    float normalizedTime = 0;
};

// Plays the states of its controller on one layer (layer 0), one at a time, looping by the
// scaled frame time. Only the timing is kept; no pose is sampled.
class Animator : public Component {
public:
    Ref<AnimatorController> runtimeAnimatorController;
    float speed = 1;

    // Starts the state named after a clip of the controller at normalizedTime; false (the
    // current state kept) when the controller has no such clip.
    bool play(std::string_view stateName, float normalizedTime = 0);
    // Layer 0's state; other layers, and no state, give an empty info.
    AnimatorStateInfo getCurrentAnimatorStateInfo(int layerIndex) const;

    void onUpdate() override;

private:
    Ref<AnimationClip> _clip;
    std::string _state;
    float _time = 0;
};

} // namespace vx
