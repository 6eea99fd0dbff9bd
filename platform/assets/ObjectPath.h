#pragma once

#include "platform/core/GameObject.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// One step of a reference path among a set of siblings. An object is named by its name; a
// later sibling with the same name is "name[k]", k counting the earlier ones, so a dump of a
// tree with same-named siblings reads back to the very objects it was written from.
namespace object_path {

// Splits "base[k]" (k ≥ 1, no leading zeros); false for any other text.
bool splitIndex(std::string_view step, std::string_view& base, int& k);

// The sibling the step names: "name[k]" is the k-th later one of that name when there is one,
// else the step is taken as a plain name (names may end in brackets); null when none matches.
template <class Ptr> Ptr find(const std::vector<Ptr>& siblings, std::string_view step) {
    std::string_view base;
    int k = 0;
    if (splitIndex(step, base, k)) {
        int seen = 0;
        for (Ptr go : siblings)
            if (go->name() == base && seen++ == k) return go;
    }
    for (Ptr go : siblings)
        if (go->name() == step) return go;
    return nullptr;
}

// The step that names go among its siblings; none when no step can (a '/' in its name, or a
// bracketed name that reads as another sibling).
template <class Ptr>
std::optional<std::string> stepFor(const GameObject& go, const std::vector<Ptr>& siblings) {
    if (go.name().find('/') != std::string::npos) return std::nullopt;
    int earlier = 0;
    for (Ptr s : siblings) {
        if (s == &go) break;
        if (s->name() == go.name()) ++earlier;
    }
    std::string step = go.name();
    if (earlier > 0) {
        step += '[';
        step += std::to_string(earlier);
        step += ']';
    }
    if (find(siblings, step) != &go) return std::nullopt;
    return step;
}

// The objects a step is looked up among: the live children of parent.
std::vector<GameObject*> childrenOf(const GameObject& parent);

} // namespace object_path
} // namespace vx
