/*
 * Answers the animator's lookups by name and checks that a controller's names fit together. The
 * find methods scan their lists in order and return the first match, so a later duplicate is never
 * reached. validate uses the same lookups, so what it accepts is what the animator will find.
 */
#include "platform/animation/AnimatorController.h"

#include <set>

namespace vx {

bool AnimatorCondition::holds(int value) const {
    switch (mode) {
    case AnimatorConditionMode::Equals:
        return value == threshold;
    case AnimatorConditionMode::NotEqual:
        return value != threshold;
    case AnimatorConditionMode::Greater:
        return value > threshold;
    case AnimatorConditionMode::Less:
        return value < threshold;
    }
    // Reached only when mode holds a number outside the enum.
    return false;
}

AnimationClip* AnimatorController::findClip(std::string_view name) const {
    // A reference reads null once its clip is unloaded; such entries are skipped.
    for (const Ref<AnimationClip>& ref : animationClips)
        if (AnimationClip* clip = ref.get(); clip && clip->name() == name) return clip;
    return nullptr;
}

// The pointer leads into states, so adding or removing states can leave it dangling.
const AnimatorState* AnimatorController::findState(std::string_view name) const {
    for (const AnimatorState& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

const AnimatorControllerParameter* AnimatorController::findParameter(std::string_view name) const {
    for (const AnimatorControllerParameter& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// A defaultState that names no state gives null; it does not fall back to the first state.
const AnimatorState* AnimatorController::entryState() const {
    if (!defaultState.empty()) return findState(defaultState);
    return states.empty() ? nullptr : &states.front();
}

std::vector<std::string> AnimatorController::validate() const {
    std::vector<std::string> faults;
    // The views point at the names in the lists, which stay unchanged during the check.
    std::set<std::string_view> seen;
    for (const AnimatorControllerParameter& p : parameters) {
        if (p.name.empty())
            faults.push_back("a parameter has no name");
        else if (!seen.insert(p.name).second)
            faults.push_back("parameter \"" + p.name + "\" is declared twice");
    }
    // Parameters and states are named separately, so "run" may be one of each.
    seen.clear();
    for (const AnimatorState& s : states) {
        if (s.name.empty())
            faults.push_back("a state has no name");
        else if (!seen.insert(s.name).second)
            faults.push_back("state \"" + s.name + "\" is declared twice");
        // An empty motion is allowed, since a state may run without a clip.
        if (!s.motion.empty() && !findClip(s.motion))
            faults.push_back("state \"" + s.name + "\" plays missing clip \"" + s.motion + "\"");
    }
    if (!defaultState.empty() && !findState(defaultState))
        faults.push_back("default state \"" + defaultState + "\" does not exist");
    for (const AnimatorStateTransition& t : transitions) {
        // An empty from shows as "*", giving "transition * -> run".
        const std::string label = "transition " + (t.from.empty() ? "*" : t.from) + " -> " + t.to;
        if (!t.from.empty() && !findState(t.from))
            faults.push_back(label + ": no state \"" + t.from + "\"");
        if (!findState(t.to)) faults.push_back(label + ": no state \"" + t.to + "\"");
        for (const AnimatorCondition& c : t.conditions)
            if (!findParameter(c.parameter))
                faults.push_back(label + ": no parameter \"" + c.parameter + "\"");
    }
    return faults;
}

} // namespace vx
