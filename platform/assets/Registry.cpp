/*
 * Keeps the process-wide table of component types and uses it to create components and to read,
 * write and copy their fields. Registration stores a TypeInfo, which its builder then fills with
 * fields, messages, bases and dump hooks. Bases are held as type ids and looked up on use, so a
 * derived type may register before its base. Each registration or accepted field moves a shared
 * generation number, which tells a TypeInfo when its flattened field list is stale.
 */
#include "platform/assets/Registry.h"

#include "platform/assets/Json.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace vx {

namespace {
struct Store {
    // Owns the entries. Both maps hold raw pointers to them, which stay valid when this vector
    // grows.
    std::vector<std::unique_ptr<TypeInfo>> types;
    // The transparent comparator lets find search with a string_view without building a string.
    // The sorted order is what types() returns.
    std::map<std::string, TypeInfo*, std::less<>> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
    // Bumped by every registration, so flattened field lists see late bases.
    uint64_t generation = 1;
};

// A function-local static is built on first use, so it exists even when another source file's
// static initialiser registers a type first.
Store& store() {
    static Store s;
    return s;
}

// Keys of a component's JSON entry that are not fields.
constexpr std::string_view Reserved[] = {"type", "enabled", "state"};
} // namespace

std::string detail::shortTypeName(std::string_view written) {
    size_t colon = written.rfind("::");
    return std::string(colon == std::string_view::npos ? written : written.substr(colon + 2));
}

TypeInfo* Registry::addType(std::string name, std::type_index type,
                            std::function<std::unique_ptr<Component>()> factory,
                            bool (*isInstance)(const Component&), uint8_t hookMask,
                            bool isTransform) {
    Store& s = store();
    // A clash of either name or C++ type is refused before anything is stored. The null result
    // makes Registry::add return without running the builder.
    if (s.byName.count(name) || s.byType.count(type)) {
        Log::error("component type '" + name + "' is registered twice; the first one stays");
        return nullptr;
    }
    auto info = std::make_unique<TypeInfo>();
    info->name_ = name;
    info->type_ = type;
    info->factory_ = std::move(factory);
    info->isInstance_ = isInstance;
    info->hookMask_ = hookMask;
    info->isTransform_ = isTransform;
    TypeInfo* raw = info.get();
    s.types.push_back(std::move(info));
    s.byName.emplace(std::move(name), raw);
    s.byType.emplace(type, raw);
    // The new type may be a base that an earlier flatten could not find.
    ++s.generation;
    return raw;
}

// Besides checking the name, this marks flattened lists as stale on success, because
// TypeBuilder::add appends the field right after.
bool Registry::validName(const TypeInfo& info, const std::string& field) {
    for (auto r : Reserved) {
        if (field == r) {
            Log::error("component type '" + info.name_ + "': '" + field +
                       "' is a reserved key and cannot name a field");
            return false;
        }
    }
    for (const auto& f : info.own_) {
        if (f->name() == field) {
            Log::error("component type '" + info.name_ + "' declares field '" + field + "' twice");
            return false;
        }
    }
    ++store().generation;
    return true;
}

const TypeInfo* Registry::find(std::string_view name) {
    auto& m = store().byName;
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second;
}

const TypeInfo* Registry::find(std::type_index type) {
    auto& m = store().byType;
    auto it = m.find(type);
    return it == m.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::types() {
    std::vector<const TypeInfo*> out;
    for (const auto& [name, info] : store().byName)
        out.push_back(info);
    return out;
}

Component* Registry::create(GameObject& go, std::string_view typeName) {
    const TypeInfo* info = find(typeName);
    if (!info || !info->creatable()) return nullptr;
    return &go.addComponent(info->create(), info->hookMask());
}

void Registry::readFields(Component& c, const Json& in, ReadContext& ctx) {
    const TypeInfo* info = of(c);
    if (!info) ctx.fail("this component type is not registered");
    if (!in.is_object())
        ctx.fail("expected an object of field values, got " + jsonio::describe(in));
    // Keys are checked in a pass of their own, ahead of the first field read, so an unknown key is
    // reported before c is touched.
    for (auto it = in.begin(); it != in.end(); ++it) {
        const std::string& key = it.key();
        if (std::find(std::begin(Reserved), std::end(Reserved), key) != std::end(Reserved))
            continue;
        if (!info->field(key))
            ctx.fail("unknown field '" + key + "' of component type '" + info->name() + "'");
    }
    // Follows the type's field order, not the order of keys in the JSON, so setters run in the
    // same sequence for any file. A field without a key keeps its current value.
    for (const FieldInfo* f : info->fields()) {
        auto it = in.find(f->name());
        if (it == in.end()) continue;
        ReadContext::Scope s(ctx, "field '" + f->name() + "'");
        f->read(c, *it, ctx);
    }
}

void Registry::writeFields(const Component& c, Json& out, WriteContext& ctx) {
    const TypeInfo* info = of(c);
    if (!info) return;
    for (const FieldInfo* f : info->fields())
        f->write(c, out[f->name()], ctx);
}

// The field list comes from src alone, and each field casts dst to the same type, so dst must
// really be of that type.
void Registry::copyFields(const Component& src, Component& dst, CloneContext& ctx) {
    const TypeInfo* info = of(src);
    if (!info) return;
    for (const FieldInfo* f : info->fields())
        f->copy(src, dst, ctx);
}

// Rebuilds flat_ only when the generation has moved. The store starts at 1 and flatGeneration_ at
// 0, so the first call builds the list.
void TypeInfo::flatten() const {
    uint64_t gen = store().generation;
    if (flatGeneration_ == gen) return;
    flat_.clear();
    for (std::type_index b : bases_) {
        const TypeInfo* base = Registry::find(b);
        if (!base) {
            Log::error("component type '" + name_ + "' names a base that is not registered");
            continue;
        }
        for (const FieldInfo* f : base->fields())
            flat_.push_back(f);
    }
    for (const auto& f : own_) {
        // With inherited fields speed and color and own fields color and size, the result is
        // speed, the own color, then size.
        auto same = std::find_if(flat_.begin(), flat_.end(),
                                 [&](const FieldInfo* g) { return g->name() == f->name(); });
        if (same != flat_.end())
            *same = f.get();
        else
            flat_.push_back(f.get());
    }
    flatGeneration_ = gen;
}

// The reference points at the cached list, which a call after a later registration rebuilds, so it
// should not be kept across registrations.
const std::vector<const FieldInfo*>& TypeInfo::fields() const {
    flatten();
    return flat_;
}

const FieldInfo* TypeInfo::field(std::string_view name) const {
    for (const FieldInfo* f : fields())
        if (f->name() == name) return f;
    return nullptr;
}

// The type's own messages are searched before its bases, depth first, so a redeclared name hides
// the inherited one.
const MessageInfo* TypeInfo::message(std::string_view name) const {
    for (const auto& m : messages_)
        if (m.name == name) return &m;
    for (std::type_index b : bases_)
        if (const TypeInfo* base = Registry::find(b))
            if (const MessageInfo* m = base->message(name)) return m;
    return nullptr;
}

// Base hooks run first, so a derived hook sees what they wrote to out and can replace it.
void TypeInfo::dumpExtra(const Component& c, Json& out, WriteContext& ctx) const {
    for (std::type_index b : bases_)
        if (const TypeInfo* base = Registry::find(b)) base->dumpExtra(c, out, ctx);
    for (const auto& hook : dumpHooks_)
        hook(c, out, ctx);
}

bool TypeInfo::hasDumpHooks() const {
    if (!dumpHooks_.empty()) return true;
    for (std::type_index b : bases_)
        if (const TypeInfo* base = Registry::find(b); base && base->hasDumpHooks()) return true;
    return false;
}

} // namespace vx
