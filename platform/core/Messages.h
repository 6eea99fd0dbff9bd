#pragma once

#include "platform/core/Ref.h"

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

namespace vx {

class Component;
class GameObject;

// The argument of a message sent by name: none, an int, a float, a string, a scene object or a
// component.
using MessageArg =
    std::variant<std::monostate, int, float, std::string, Ref<GameObject>, Ref<Component>>;

// Named handlers per component type: what "send a message to a scene object" calls.
class Messages {
public:
    using Handler = std::function<void(Component&, const MessageArg&)>;

    // Registers a member function as the handler of a name for type T. The argument type is
    // taken from the member's signature; a message with another argument type does not match.
    template <class T> static void add(std::string_view name, void (T::*fn)()) {
        addRaw(typeid(T), name,
               [fn](Component& c, const MessageArg&) { (static_cast<T&>(c).*fn)(); });
    }
    template <class T, class A> static void add(std::string_view name, void (T::*fn)(A)) {
        using Arg = std::decay_t<A>;
        addRaw(typeid(T), name, [fn](Component& c, const MessageArg& arg) {
            if constexpr (std::is_same_v<Arg, GameObject*>) {
                if (auto* r = std::get_if<Ref<GameObject>>(&arg))
                    (static_cast<T&>(c).*fn)(r->get());
            } else if constexpr (std::is_pointer_v<Arg>) {
                // A component argument matches a handler taking its type or a base of it.
                using C = std::remove_pointer_t<Arg>;
                if (auto* r = std::get_if<Ref<Component>>(&arg))
                    if (auto* typed = dynamic_cast<C*>(r->get())) (static_cast<T&>(c).*fn)(typed);
            } else if (auto* v = std::get_if<Arg>(&arg)) {
                (static_cast<T&>(c).*fn)(*v);
            }
        });
    }
    static void addRaw(std::type_index type, std::string_view name, Handler handler);
    // Handlers registered for Base also answer for Derived.
    static void inherit(std::type_index derived, std::type_index base);
    template <class Derived, class Base> static void inherit() {
        inherit(typeid(Derived), typeid(Base));
    }

    // Calls the handler of the name on the component; false when its type has none.
    static bool deliver(Component& target, std::string_view name, const MessageArg& arg);
};

} // namespace vx
