// Resources loaders for animation files. A clip file is {"type": "animation_clip", "length": s}.
// A controller file is
//   {"type": "animator_controller",
//    "clips": ["anims/idle", {"name": "run", "length": 0.8}],
//    "parameters": [{"name": "state", "default": 17}],
//    "states": [{"name": "idle", "motion": "idle", "speed": 1}],
//    "defaultState": "idle",
//    "transitions": [{"from": "idle", "to": "run",
//                     "conditions": [{"parameter": "state", "mode": "Equals", "threshold": 6}]}]}
// where a clip is the path of a clip file or a clip of its own, and a transition without
// "from" leaves any state. A controller whose state machine does not hold together (see
// AnimatorController::validate) is refused with its faults.
#include "platform/animation/AnimatorController.h"
#include "platform/assets/Json.h"
#include "platform/assets/Resources.h"

#include <initializer_list>

namespace vx {

namespace {

// Every key of obj is one of known; what names the object in the error.
void onlyKeys(const LoadRequest& r, const Json& obj, std::initializer_list<std::string_view> known,
              const std::string& what) {
    // An iterator has a key() only when it walks an object, so this check must come before the
    // loop; an array would make key() throw.
    if (!obj.is_object()) r.fail(what + ": expected an object, got " + jsonio::describe(obj));
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool found = false;
        for (std::string_view k : known)
            found = found || it.key() == k;
        // A misspelt optional key, such as "treshold", would otherwise go unnoticed and leave its
        // default in force.
        if (!found) r.fail(what + ": unknown key \"" + it.key() + "\"");
    }
}

// An optional key that is absent reads the same as an empty text. required tests only that the key
// is there: "name": "" passes, and for parameters and states validate reports the empty name
// later.
std::string text(const LoadRequest& r, const Json& obj, const char* key, const std::string& what,
                 bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) r.fail(what + ": \"" + key + "\" is missing");
        return {};
    }
    if (!it->is_string()) r.fail(what + ": \"" + key + "\" is not a text");
    return it->get<std::string>();
}

// fallback stands in for a missing key only; a null or a text under the key is refused. Whole
// numbers are fine, so "length": 2 reads as 2 seconds.
float number(const LoadRequest& r, const Json& obj, const char* key, const std::string& what,
             float fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_number()) r.fail(what + ": \"" + key + "\" is not a number");
    return it->get<float>();
}

// A missing key gives 0, both for a parameter's default and for a condition's threshold. 6.0 is
// refused, since the JSON parser stores it as a floating-point number.
int integer(const LoadRequest& r, const Json& obj, const char* key, const std::string& what) {
    auto it = obj.find(key);
    if (it == obj.end()) return 0;
    if (!it->is_number_integer()) r.fail(what + ": \"" + key + "\" is not an integer");
    return it->get<int>();
}

// Null means the key is absent, and callers then skip that section. The pointer leads into doc
// itself, so it must not outlive the document.
const Json* list(const LoadRequest& r, const Json& doc, const char* key) {
    auto it = doc.find(key);
    if (it == doc.end()) return nullptr;
    if (!it->is_array()) r.fail(std::string("\"") + key + "\": expected an array");
    return &*it;
}

// Names match exactly, case included. An empty name would be refused, so the caller deals with an
// absent mode first. Nothing is returned after the last line, which relies on fail not coming
// back.
AnimatorConditionMode modeOf(const LoadRequest& r, const std::string& name,
                             const std::string& what) {
    if (name == "Equals") return AnimatorConditionMode::Equals;
    if (name == "NotEqual") return AnimatorConditionMode::NotEqual;
    if (name == "Greater") return AnimatorConditionMode::Greater;
    if (name == "Less") return AnimatorConditionMode::Less;
    r.fail(what + ": mode \"" + name + "\" is none of Equals, NotEqual, Greater, Less");
}

// A "name" key is refused here, unlike in a clip written inside a controller: a clip with a file
// of its own is named after its path.
std::unique_ptr<Asset> loadClip(const LoadRequest& r) {
    onlyKeys(r, *r.json, {"type", "length"}, "clip");
    auto clip = std::make_unique<AnimationClip>();
    clip->length = number(r, *r.json, "length", "clip", 0);
    if (clip->length < 0) r.fail("clip: \"length\" is negative");
    return clip;
}

// Keeps the file's order in animationClips, which matters when two clips share a name: findClip
// returns the first.
void readClips(const LoadRequest& r, AnimatorController& c, const Json& clips) {
    for (size_t i = 0; i < clips.size(); ++i) {
        const Json& entry = clips[i];
        const std::string what = "clips[" + std::to_string(i) + "]";
        if (entry.is_string()) {
            const std::string path = entry.get<std::string>();
            // A clip from its own file is only referenced, not put in ownClips, so the controller
            // does not keep it alive.
            AnimationClip* clip = r.resources.load<AnimationClip>(path);
            if (!clip) r.fail(what + ": no clip at \"" + path + "\"");
            c.animationClips.emplace_back(clip);
            continue;
        }
        onlyKeys(r, entry, {"name", "length"}, what);
        auto clip = std::make_unique<AnimationClip>(text(r, entry, "name", what, true),
                                                    number(r, entry, "length", what, 0));
        if (clip->length < 0) r.fail(what + ": \"length\" is negative");
        // The reference must be taken before the move, which leaves clip null. The clip itself
        // stays at the same address, so the reference still fits once ownClips owns it.
        c.animationClips.emplace_back(clip.get());
        c.ownClips.push_back(std::move(clip));
    }
}

// Sections are looked up by key, so their order in the file is free. Cross-references between them
// are left unchecked until validate runs at the end.
std::unique_ptr<Asset> loadController(const LoadRequest& r) {
    const Json& doc = *r.json;
    onlyKeys(r, doc, {"type", "clips", "parameters", "states", "defaultState", "transitions"},
             "controller");
    auto c = std::make_unique<AnimatorController>();
    // Each section may be missing: a file with nothing but its "type" passes validate and gives an
    // empty controller.
    if (const Json* clips = list(r, doc, "clips")) readClips(r, *c, *clips);
    if (const Json* params = list(r, doc, "parameters"))
        for (size_t i = 0; i < params->size(); ++i) {
            const std::string what = "parameters[" + std::to_string(i) + "]";
            onlyKeys(r, (*params)[i], {"name", "default"}, what);
            c->parameters.push_back({text(r, (*params)[i], "name", what, true),
                                     integer(r, (*params)[i], "default", what)});
        }
    if (const Json* states = list(r, doc, "states"))
        for (size_t i = 0; i < states->size(); ++i) {
            const Json& s = (*states)[i];
            const std::string what = "states[" + std::to_string(i) + "]";
            onlyKeys(r, s, {"name", "motion", "speed"}, what);
            // Without "motion" the state has no clip and no length; without "speed" it runs at 1.
            c->states.push_back({text(r, s, "name", what, true), text(r, s, "motion", what, false),
                                 number(r, s, "speed", what, 1)});
        }
    c->defaultState = text(r, doc, "defaultState", "controller", false);
    if (const Json* transitions = list(r, doc, "transitions"))
        for (size_t i = 0; i < transitions->size(); ++i) {
            const Json& t = (*transitions)[i];
            const std::string what = "transitions[" + std::to_string(i) + "]";
            onlyKeys(r, t, {"from", "to", "conditions"}, what);
            // The values are matched to the struct's fields by position. Swapping from and to in
            // AnimatorStateTransition would still compile and would turn every transition around.
            AnimatorStateTransition transition{
                text(r, t, "from", what, false), text(r, t, "to", what, true), {}};
            // Without conditions the list stays empty, and the animator then takes the transition
            // as soon as its "from" state plays.
            if (auto it = t.find("conditions"); it != t.end()) {
                if (!it->is_array()) r.fail(what + ": \"conditions\" is not an array");
                for (size_t k = 0; k < it->size(); ++k) {
                    const Json& cond = (*it)[k];
                    const std::string at = what + ".conditions[" + std::to_string(k) + "]";
                    onlyKeys(r, cond, {"parameter", "mode", "threshold"}, at);
                    // An absent or empty mode means Equals, so {"parameter": "state", "threshold":
                    // 6} holds when state is 6.
                    const std::string mode = text(r, cond, "mode", at, false);
                    transition.conditions.push_back(
                        {mode.empty() ? AnimatorConditionMode::Equals : modeOf(r, mode, at),
                         text(r, cond, "parameter", at, true), integer(r, cond, "threshold", at)});
                }
            }
            // The position in the file is the priority: the animator tests transitions in this
            // order and takes the first that holds.
            c->transitions.push_back(std::move(transition));
        }
    // This has to wait until all lists are filled, because a transition may name a state or
    // parameter from any of them.
    const std::vector<std::string> faults = c->validate();
    if (!faults.empty()) {
        // The checks above stop at the first problem, while faults of the state machine are
        // reported together, joined as "first; second".
        std::string message = faults.front();
        for (size_t i = 1; i < faults.size(); ++i)
            message += "; " + faults[i];
        r.fail(message);
    }
    return c;
}

// The initialiser runs at program start and is the only way to reach these loaders, which are
// local to this file. The second is registered only if the first call gives true.
[[maybe_unused]] const bool registered =
    Resources::addJsonLoader<AnimationClip>("animation_clip", loadClip) &&
    Resources::addJsonLoader<AnimatorController>("animator_controller", loadController);

} // namespace

} // namespace vx
