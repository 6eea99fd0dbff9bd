/*
 * Walks from a button to its sibling input box and parses the text strictly, leaving the caller's
 * value untouched on failure.
 */
#include "game/DebugField.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/InputField.h"

#include <charconv>

namespace vx {

bool readDebugField(const GameObject* btn, int& value) {
    Transform* parent = btn ? btn->transform().parent() : nullptr;
    Transform* box = parent ? parent->find("edtbox") : nullptr;
    auto* field = box ? box->gameObject().getComponent<InputField>() : nullptr;
    if (!field || field->text().empty()) return false;
    const std::string& text = field->text();
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a minus sign but no plus, so "+7" must lose its sign to parse as 7.
    if (*first == '+') ++first;
    int parsed = 0;
    auto [end, ec] = std::from_chars(first, last, parsed);
    // Requiring end to reach last turns down trailing text such as "12a".
    if (ec != std::errc() || end != last || first == last) return false;
    value = parsed;
    return true;
}

} // namespace vx
