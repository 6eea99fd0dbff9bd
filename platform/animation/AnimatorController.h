#pragma once

#include "platform/assets/Asset.h"
#include "platform/core/Ref.h"

#include <memory>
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

// An integer value that transitions test; animators start with the default.
struct AnimatorControllerParameter {
    std::string name;
    int defaultInt = 0;
};

enum class AnimatorConditionMode { Equals, NotEqual, Greater, Less };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::Equals;
    std::string parameter;
    int threshold = 0;
    // A parameter the controller does not declare never satisfies a condition.
    bool holds(int value) const;
};

// Taken at once (no blending) when every condition holds; never into the state already playing.
struct AnimatorStateTransition {
    // Empty: from any state.
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
};

struct AnimatorState {
    std::string name;
    // The clip the state plays, by name; a state without one still runs, with no length.
    std::string motion;
    // Multiplies the animator's speed while this state plays.
    float speed = 1;
};

// The clips an animator can play, and optionally a state machine over them: named states,
// integer parameters and the transitions between states they drive. A clip that no state
// names can still be played by its own name.
class AnimatorController : public Asset {
public:
    AnimatorController() : Asset("animator_controller") {}
    // In the controller's order; an entry reads empty once its clip is unloaded.
    std::vector<Ref<AnimationClip>> animationClips;
    // Clips written inside the controller's own file live as long as it does.
    std::vector<std::unique_ptr<AnimationClip>> ownClips;
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorState> states;
    // Tested in this order; the first that applies wins.
    std::vector<AnimatorStateTransition> transitions;
    // Where an animator starts; empty means the first state.
    std::string defaultState;

    // The first clip named exactly name; null when there is none.
    AnimationClip* findClip(std::string_view name) const;
    const AnimatorState* findState(std::string_view name) const;
    const AnimatorControllerParameter* findParameter(std::string_view name) const;
    // defaultState, else the first state; null without states.
    const AnimatorState* entryState() const;
    // Faults that would make the state machine misbehave silently (a transition to a missing
    // state, a condition on an undeclared parameter...), one line each; empty when sound.
    std::vector<std::string> validate() const;
};

} // namespace vx
