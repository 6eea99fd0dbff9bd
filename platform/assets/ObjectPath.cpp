/*
 * Parses the bracketed index of a reference path step and lists the live children such a step is
 * matched against.
 */
#include "platform/assets/ObjectPath.h"

#include "platform/core/Transform.h"

#include <charconv>

namespace vx::object_path {

bool splitIndex(std::string_view step, std::string_view& base, int& k) {
    if (step.size() < 4 || step.back() != ']') return false;
    // The last bracket counts, so "a[1][2]" splits into "a[1]" and 2. An empty base, as in "[12]",
    // is refused.
    size_t open = step.rfind('[');
    if (open == std::string_view::npos || open == 0) return false;
    std::string_view digits = step.substr(open + 1, step.size() - open - 2);
    if (digits.empty() || digits.front() == '0') return false;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
    // Rejects numbers too large for int and trailing text such as "1x". By then k may have been
    // written, so callers use it on true only.
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    base = step.substr(0, open);
    return true;
}

std::vector<GameObject*> childrenOf(const GameObject& parent) {
    std::vector<GameObject*> out;
    out.reserve(parent.transform().children().size());
    for (Transform* c : parent.transform().children())
        if (!c->gameObject().isDestroying()) out.push_back(&c->gameObject());
    return out;
}

} // namespace vx::object_path
