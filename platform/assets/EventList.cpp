/*
 * Reads, writes, copies and fires listeners, each a target object, a message name and an optional
 * argument. Reading ties the three together: the target is resolved first, its components are
 * searched for the message, and the declared argument kind then decides which JSON is accepted.
 * Firing passes the stored name and argument to the target's sendMessage().
 */
#include "platform/assets/EventList.h"

#include "platform/assets/Json.h"
#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"

namespace vx {

namespace {
const MessageInfo* findMessage(const GameObject& target, const std::string& name) {
    // The first component in object order that declares the message decides its argument kind.
    // Components of unregistered types are passed over.
    for (const auto& c : target.components())
        if (const TypeInfo* info = Registry::of(*c))
            if (const MessageInfo* m = info->message(name)) return m;
    return nullptr;
}
} // namespace

void detail::readListener(const Json& in, DataListener& out, ReadContext& ctx) {
    if (!in.is_object())
        ctx.fail("expected a listener {\"target\", \"message\", \"arg\"}, got " +
                 jsonio::describe(in));
    // Unknown keys are refused, so a misspelt "arg" is an error and not a listener without its
    // argument.
    for (auto it = in.begin(); it != in.end(); ++it)
        if (it.key() != "target" && it.key() != "message" && it.key() != "arg")
            ctx.fail("unknown key '" + it.key() + "' in a listener");
    auto target = in.find("target");
    auto message = in.find("message");
    if (target == in.end()) ctx.fail("a listener needs a \"target\"");
    if (message == in.end() || !message->is_string())
        ctx.fail("a listener needs a \"message\" name");
    {
        // Closed before the message is checked, so a problem with the message is reported against
        // the listener and not its target.
        ReadContext::Scope s(ctx, "target");
        out.target = ctx.resolveObject(*target);
    }
    out.message = message->get<std::string>();
    // Must come before findMessage(), which dereferences the target.
    if (!out.target) ctx.fail("a listener needs a target object");
    const MessageInfo* info = findMessage(*out.target, out.message);
    if (!info)
        ctx.fail("no component on '" + out.target->name() + "' answers the message '" +
                 out.message + "'");

    auto arg = in.find("arg");
    // An absent "arg" and an explicit null mean the same.
    bool none = arg == in.end() || arg->is_null();
    ReadContext::Scope s(ctx, "arg");
    switch (info->arg) {
    case MessageArgKind::None:
        if (!none) ctx.fail("the message '" + out.message + "' takes no argument");
        out.arg = std::monostate{};
        break;
    case MessageArgKind::Int:
        // A whole number written as 2.0 is refused here, because the library holds it as a float.
        if (none || !arg->is_number_integer())
            ctx.fail("the message '" + out.message + "' takes an integer");
        out.arg = arg->get<int>();
        break;
    case MessageArgKind::Float:
        // Integers are accepted too, so 3 becomes 3.0f.
        if (none || !arg->is_number()) ctx.fail("the message '" + out.message + "' takes a number");
        out.arg = arg->get<float>();
        break;
    case MessageArgKind::String:
        if (none || !arg->is_string()) ctx.fail("the message '" + out.message + "' takes a string");
        out.arg = arg->get<std::string>();
        break;
    case MessageArgKind::Object:
        // A missing argument is allowed for object and component messages and becomes an empty
        // reference.
        out.arg = none ? Ref<GameObject>() : Ref<GameObject>(ctx.resolveObject(*arg));
        break;
    case MessageArgKind::Component:
        // The predicate accepts every component, so the kind of component is not narrowed here.
        out.arg = none ? Ref<Component>()
                       : Ref<Component>(ctx.resolveComponent(
                             *arg, [](const Component&) { return true; }, typeid(Component)));
        break;
    }
}

void detail::writeListener(const DataListener& l, Json& out, WriteContext& ctx) {
    out = Json::object();
    ctx.writeObjectRef(l.target.get(), out["target"]);
    out["message"] = l.message;
    // Dispatches on the type held: references are written through the context and plain values
    // directly. A message without an argument gets no "arg" key, which readListener() treats as
    // none.
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Ref<GameObject>>)
                ctx.writeObjectRef(v.get(), out["arg"]);
            else if constexpr (std::is_same_v<V, Ref<Component>>)
                ctx.writeComponentRef(v.get(), out["arg"]);
            else if constexpr (!std::is_same_v<V, std::monostate>)
                out["arg"] = v;
        },
        l.arg);
}

// Pointers go through the clone context instead of being copied as they are, so a listener can
// follow its target and argument into the cloned tree. Other argument values are copied.
void detail::copyListener(const DataListener& src, DataListener& dst, CloneContext& ctx) {
    dst.target = ctx.remapAs(src.target.get());
    dst.message = src.message;
    if (auto* r = std::get_if<Ref<GameObject>>(&src.arg))
        dst.arg = Ref<GameObject>(ctx.remapAs(r->get()));
    else if (auto* c = std::get_if<Ref<Component>>(&src.arg))
        dst.arg = Ref<Component>(ctx.remapAs(c->get()));
    else
        dst.arg = src.arg;
}

void detail::sendListener(const DataListener& l) {
    // A target that is gone or being destroyed makes this a silent no-op, so a listener may
    // outlive its target.
    if (GameObject* go = l.target.get(); go && !go->isDestroying())
        go->sendMessage(l.message, l.arg);
}

} // namespace vx
