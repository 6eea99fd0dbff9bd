#pragma once

#include "platform/assets/Asset.h"
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Geometry.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace vx {

using Json = nlohmann::ordered_json;

class GameObject;
class Engine;
class Scene;

// Names for the field types that hold "any component" / "any asset".
using AnyComponent = Component;
using AnyAsset = Asset;

// A fault in scene data. The message already says where ("object 'a/b', component 'Bee',
// field 'speed': ...") and what; the loader adds the file name.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a codec sees while reading scene data: where it is (for error messages) and how to
// resolve references to objects, components and assets of the file being loaded.
class ReadContext {
public:
    virtual ~ReadContext() = default;

    // Adds one segment to the place named by errors while it lives.
    class Scope {
    public:
        Scope(ReadContext& ctx, std::string segment);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReadContext& ctx_;
    };

    // Throws a LoadError naming the current place.
    [[noreturn]] void fail(std::string_view what) const;
    std::string place() const;

    // {"ref": "path"} (or {"asset": "prefabs/x"}, a prefab's root); fails when nothing is there.
    virtual GameObject* resolveObject(const Json& value) = 0;
    // {"ref": "path", "component": "Type"}: the first component of the named type (or of the
    // wanted type when absent) that accept takes; fails when there is none. A wanted type of
    // Component (any component) needs the "component" key.
    virtual Component* resolveComponent(const Json& value, bool (*accept)(const Component&),
                                        std::type_index wanted) = 0;
    // {"asset": "path"}: the asset loaded as the given type; fails when missing or unreadable.
    virtual Asset* resolveAsset(const Json& value, std::type_index type) = 0;
    // The engine the data is loaded for (layer names, resources); may be null.
    virtual Engine* engine() const = 0;

private:
    std::vector<std::string> place_;
};

// What a codec sees while writing a dump: how to name references.
class WriteContext {
public:
    // References into these trees are written as paths; a single root is ".", and paths are
    // relative to it; with several roots a path starts with a root's name.
    explicit WriteContext(std::vector<const GameObject*> roots = {});

    void writeObjectRef(const GameObject* go, Json& out) const;
    void writeComponentRef(const Component* c, Json& out) const;
    void writeAssetRef(const Asset* a, Json& out) const;
    // The path a reference to go is written with; none when it lies outside the roots.
    std::optional<std::string> pathOf(const GameObject& go) const;

private:
    std::vector<const GameObject*> roots_;
};

// Source-to-copy table of one instantiate: every object and component of the cloned tree.
class CloneContext {
public:
    void add(const Object* from, Object* to) { map_.emplace_back(from, to); }
    void reserve(size_t n) { map_.reserve(n); }
    void clear() { map_.clear(); }
    // Call once every pair is in, before the first remap.
    void seal();
    // The copy of o when o belongs to the cloned tree, else o itself.
    Object* remap(Object* o) const;
    template <class T> T* remapAs(T* o) const {
        return static_cast<T*>(remap(static_cast<Object*>(const_cast<std::remove_const_t<T>*>(o))));
    }

private:
    std::vector<std::pair<const Object*, Object*>> map_;
};

// How one value type goes to and from JSON and into a copy. Specialise it for a new field type:
//   static void read(const Json& in, V& out, ReadContext& ctx);   // ctx.fail() on bad input
//   static void write(const V& value, Json& out, WriteContext& ctx);
//   static void copy(const V& src, V& dst, CloneContext& ctx);    // optional; default dst = src
template <class V, class Enable = void> struct Codec;

template <class V> void copyValue(const V& src, V& dst, CloneContext& ctx) {
    if constexpr (requires { Codec<V>::copy(src, dst, ctx); })
        Codec<V>::copy(src, dst, ctx);
    else
        dst = src;
}

// Small JSON helpers, so templates here need only the forward declaration of Json.
namespace jsonio {
bool isNull(const Json& j);
bool isArray(const Json& j);
bool isObject(const Json& j);
bool isString(const Json& j);
bool isInteger(const Json& j);
size_t size(const Json& j);
const Json& at(const Json& j, size_t index);
// A member of an object, or null when j is no object or has no such key.
const Json* member(const Json& j, std::string_view key);
std::string getString(const Json& j);
int64_t getInt(const Json& j);
// "a string", "an array", ... for error messages.
std::string describe(const Json& j);
void setNull(Json& j);
void setArray(Json& j);
Json& append(Json& array);
void setString(Json& j, std::string_view s);
void setInt(Json& j, int64_t v);
} // namespace jsonio

#define VX_DECLARE_CODEC(Type)                                                                     \
    template <> struct Codec<Type> {                                                               \
        static void read(const Json& in, Type& out, ReadContext& ctx);                             \
        static void write(const Type& value, Json& out, WriteContext& ctx);                        \
    }

VX_DECLARE_CODEC(bool);
VX_DECLARE_CODEC(int);
VX_DECLARE_CODEC(int64_t);
VX_DECLARE_CODEC(uint32_t);
VX_DECLARE_CODEC(float);
VX_DECLARE_CODEC(double);
VX_DECLARE_CODEC(std::string);
VX_DECLARE_CODEC(Vector2);
VX_DECLARE_CODEC(Vector3);
VX_DECLARE_CODEC(Vector4);
VX_DECLARE_CODEC(Vector2Int);
// An Euler triple [x, y, z] in degrees or {"x", "y", "z", "w"}; written as the Euler triple.
VX_DECLARE_CODEC(Quaternion);
// [r, g, b] / [r, g, b, a] in 0..1, or "#RRGGBB", "#RRGGBBAA", "RRGGBB", "RRGGBBAA".
VX_DECLARE_CODEC(Color);
// [x, y, width, height] or {"x", "y", "width", "height"}.
VX_DECLARE_CODEC(Rect);

#undef VX_DECLARE_CODEC

// ---- enums -----------------------------------------------------------------------------------

struct EnumTable {
    std::vector<std::pair<std::string, int64_t>> entries;
    const std::string* nameOf(int64_t value) const;
    const int64_t* valueOf(std::string_view name) const;
};

namespace detail {
void readEnum(const Json& in, int64_t& out, const EnumTable* table, ReadContext& ctx);
void writeEnum(int64_t value, Json& out, const EnumTable* table);

template <class E> struct EnumEntry {
    const char* name;
    E value;
};
template <class E> EnumTable makeEnumTable(std::initializer_list<EnumEntry<E>> list) {
    EnumTable t;
    for (const auto& e : list)
        t.entries.emplace_back(e.name, static_cast<int64_t>(e.value));
    return t;
}
} // namespace detail

// Names of an enum's values, in the enum's own namespace right after it:
//   VX_ENUM(Mode, {{"Idle", Mode::Idle}, {"Fly", Mode::Fly}})
#define VX_ENUM(Type, ...)                                                                         \
    [[maybe_unused]] inline const ::vx::EnumTable& vxEnumTable(Type*) {                            \
        static const ::vx::EnumTable table = ::vx::detail::makeEnumTable<Type>(__VA_ARGS__);       \
        return table;                                                                              \
    }

// An enum without a table reads and writes its number; with one (VX_ENUM, in the enum's own
// namespace) it reads a name or a number and writes the name.
template <class E> struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const EnumTable* table() {
        if constexpr (requires { vxEnumTable(static_cast<E*>(nullptr)); })
            return &vxEnumTable(static_cast<E*>(nullptr));
        else
            return nullptr;
    }
    static void read(const Json& in, E& out, ReadContext& ctx) {
        int64_t v = static_cast<int64_t>(out);
        detail::readEnum(in, v, table(), ctx);
        out = static_cast<E>(v);
    }
    static void write(const E& value, Json& out, WriteContext&) {
        detail::writeEnum(static_cast<int64_t>(value), out, table());
    }
};

// ---- lists -----------------------------------------------------------------------------------

namespace detail {
void expectArray(const Json& in, ReadContext& ctx);
std::string indexSegment(size_t i);
} // namespace detail

template <class T, class A> struct Codec<std::vector<T, A>> {
    static void read(const Json& in, std::vector<T, A>& out, ReadContext& ctx) {
        detail::expectArray(in, ctx);
        size_t n = jsonio::size(in);
        std::vector<T, A> values(n);
        for (size_t i = 0; i < n; ++i) {
            ReadContext::Scope s(ctx, detail::indexSegment(i));
            Codec<T>::read(jsonio::at(in, i), values[i], ctx);
        }
        out = std::move(values);
    }
    static void write(const std::vector<T, A>& v, Json& out, WriteContext& ctx) {
        jsonio::setArray(out);
        for (const auto& e : v)
            Codec<T>::write(e, jsonio::append(out), ctx);
    }
    static void copy(const std::vector<T, A>& src, std::vector<T, A>& dst, CloneContext& ctx) {
        if constexpr (requires(const T& a, T& b) { Codec<T>::copy(a, b, ctx); }) {
            dst.resize(src.size());
            for (size_t i = 0; i < src.size(); ++i)
                Codec<T>::copy(src[i], dst[i], ctx);
        } else {
            dst = src;
        }
    }
};

// ---- references ------------------------------------------------------------------------------

template <class T> bool isA(const Component& c) {
    if constexpr (std::is_same_v<T, Component>)
        return true;
    else
        return dynamic_cast<const T*>(&c) != nullptr;
}

// Ref<GameObject>: {"ref": "path"} or a prefab {"asset": "prefabs/x"}; Ref<Transform> (and
// Ref<RectTransform>, Ref<SomeComponent>, Ref<AnyComponent>): {"ref": "path"} plus an optional
// "component" type name (needed for AnyComponent); Ref<SomeAsset>: {"asset": "path"}. null is
// the empty reference. On instantiate, a reference into the cloned tree follows the copy.
template <class T> struct Codec<Ref<T>> {
    static void read(const Json& in, Ref<T>& out, ReadContext& ctx) {
        if (jsonio::isNull(in)) {
            out = nullptr;
        } else if constexpr (std::is_base_of_v<Asset, T>) {
            Asset* a = ctx.resolveAsset(in, typeid(T));
            T* typed = dynamic_cast<T*>(a);
            if (a && !typed)
                ctx.fail("asset '" + a->path() + "' is a " + a->kind() +
                         ", not what the field holds");
            out = typed;
        } else if constexpr (std::is_same_v<T, GameObject>) {
            out = ctx.resolveObject(in);
        } else {
            static_assert(std::is_base_of_v<Component, T>, "no codec for references to this type");
            out = static_cast<T*>(ctx.resolveComponent(in, &isA<T>, typeid(T)));
        }
    }
    static void write(const Ref<T>& v, Json& out, WriteContext& ctx) {
        if constexpr (std::is_base_of_v<Asset, T>)
            ctx.writeAssetRef(v.get(), out);
        else if constexpr (std::is_same_v<T, GameObject>)
            ctx.writeObjectRef(v.get(), out);
        else
            ctx.writeComponentRef(v.get(), out);
    }
    static void copy(const Ref<T>& src, Ref<T>& dst, CloneContext& ctx) {
        if constexpr (std::is_base_of_v<Asset, T>)
            dst = src;
        else
            dst = ctx.remapAs(src.get());
    }
};

} // namespace vx
