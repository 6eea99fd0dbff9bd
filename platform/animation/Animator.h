#pragma once

#include "platform/animation/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <string>
#include <utility>
#include <vector>

namespace vx {

// Where the current state of one layer stands.
struct AnimatorStateInfo {
    std::string name;
    // Seconds of the state's clip; 0 without a state or a clip.
    float length = 0;
    // Played time over length: 2.25 is a quarter into the third loop.
    float normalizedTime = 0;
    bool isName(std::string_view stateName) const { return name == stateName; }
};

// Plays the states of its controller on one layer (layer 0), one at a time, looping by the
// scaled frame time. Each update first enters the controller's default state when nothing
// of this controller plays yet, then takes the first transition whose conditions hold. Only the
// timing is kept; no pose is sampled. Disabled, it stands still.
class Animator : public Component {
public:
    Ref<AnimatorController> runtimeAnimatorController;
    float speed = 1;

    const char* typeName() const override { return "Animator"; }

    // Starts the state (or, when no state has the name, the clip) named stateName at
    // normalizedTime; false, with the current state kept, when there is neither.
    bool play(std::string_view stateName, float normalizedTime = 0);
    // The same on a layer: only layer 0 exists, any other gives false.
    bool play(std::string_view stateName, int layer, float normalizedTime);
    // Layer 0's state; other layers, and no state, give an empty info.
    AnimatorStateInfo getCurrentAnimatorStateInfo(int layerIndex) const;

    // Only parameters the controller declares exist: setting any other changes nothing and
    // gives false, reading one gives 0.
    bool setInteger(std::string_view name, int value);
    int getInteger(std::string_view name) const;
    bool hasParameter(std::string_view name) const;

    // Transitions, then deltaTime seconds at speed; update(0) applies transitions only.
    void update(float deltaTime);

    void onUpdate() override;

private:
    void enter(const AnimatorState& state, float normalizedTime);
    void applyTransitions();

    Ref<AnimationClip> _clip;
    // The controller the state belongs to: a new controller starts over at its entry.
    Ref<AnimatorController> _stateOf;
    std::string _state;
    bool _playing = false;
    float _stateSpeed = 1;
    float _time = 0;
    // Values set under _integersOf; under any other controller every parameter reads its
    // default until set again.
    std::vector<std::pair<std::string, int>> _integers;
    Ref<AnimatorController> _integersOf;
};

} // namespace vx
