/*
 * Keeps one process-wide table of named handlers per component type, with the bases each type
 * falls back to. Delivery starts at the target's dynamic type and then tries those bases depth
 * first in the order they were added, so a handler on the derived type hides one of the same name
 * on a base.
 */
#include "platform/core/Messages.h"

#include "platform/core/Component.h"

#include <map>
#include <unordered_map>

namespace vx {

namespace {
struct TypeTable {
    std::map<std::string, Messages::Handler, std::less<>> handlers;
    std::vector<std::type_index> bases;
};

std::unordered_map<std::type_index, TypeTable>& tables() {
    // Built on first use, so registration during static initialisation finds it ready.
    static std::unordered_map<std::type_index, TypeTable> t;
    return t;
}

const Messages::Handler* lookup(std::type_index type, std::string_view name, int depth = 0) {
    auto& t = tables();
    auto it = t.find(type);
    // The depth limit ends a cycle of bases. C++ inheritance alone is not consulted: a type with
    // no entry ends its branch.
    if (it == t.end() || depth > 16) return nullptr;
    if (auto h = it->second.handlers.find(name); h != it->second.handlers.end()) return &h->second;
    for (const auto& base : it->second.bases)
        if (const auto* h = lookup(base, name, depth + 1)) return h;
    return nullptr;
}
} // namespace

void Messages::addRaw(std::type_index type, std::string_view name, Handler handler) {
    tables()[type].handlers[std::string(name)] = std::move(handler);
}

void Messages::inherit(std::type_index derived, std::type_index base) {
    tables()[derived].bases.push_back(base);
}

bool Messages::deliver(Component& target, std::string_view name, const MessageArg& arg) {
    const Handler* h = lookup(typeid(target), name);
    if (!h) return false;
    (*h)(target, arg);
    // True means a handler was found, even if it ignored an argument of another type.
    return true;
}

} // namespace vx
