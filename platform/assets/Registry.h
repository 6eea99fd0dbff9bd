#pragma once

// The component registry: every component type's name, its serialisable fields and the
// messages it answers, declared once beside the class:
//
//   VX_COMPONENT(Bee) {
//       t.field("speed", &Bee::speed);
//       t.property("color", &Bee::color, &Bee::setColor);
//       t.message("onGetCoins", &Bee::onGetCoins);
//   }
//
// It drives loading scene data, instantiate (cloning) and state dumps; nothing else reflects.

#include "platform/assets/Codec.h"
#include "platform/core/Messages.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace vx {

// One serialisable field of a component type, reached through a member or a getter/setter.
class FieldInfo {
public:
    explicit FieldInfo(std::string name) : name_(std::move(name)) {}
    virtual ~FieldInfo() = default;
    const std::string& name() const { return name_; }

    virtual void read(Component& c, const Json& in, ReadContext& ctx) const = 0;
    virtual void write(const Component& c, Json& out, WriteContext& ctx) const = 0;
    virtual void copy(const Component& src, Component& dst, CloneContext& ctx) const = 0;

private:
    std::string name_;
};

// The argument type a registered message takes; data listeners are checked against it.
enum class MessageArgKind { None, Int, Float, String, Object, Component };

struct MessageInfo {
    std::string name;
    MessageArgKind arg;
};

using DumpHook = std::function<void(const Component&, Json&, WriteContext&)>;

class TypeInfo {
public:
    const std::string& name() const { return name_; }
    std::type_index type() const { return type_; }
    // Transforms come with their object; abstract types have no factory either.
    bool creatable() const { return static_cast<bool>(factory_); }
    bool isTransform() const { return isTransform_; }
    std::unique_ptr<Component> create() const { return factory_ ? factory_() : nullptr; }
    uint8_t hookMask() const { return hookMask_; }
    // c is of this type or derives from it.
    bool isInstance(const Component& c) const { return isInstance_(c); }

    // Inherited fields first, in their base's order; a field redeclared here replaces its
    // inherited namesake in place.
    const std::vector<const FieldInfo*>& fields() const;
    const FieldInfo* field(std::string_view name) const;
    const MessageInfo* message(std::string_view name) const;
    // Extra dump data: the bases' hooks, then this type's.
    void dumpExtra(const Component& c, Json& out, WriteContext& ctx) const;
    bool hasDumpHooks() const;

private:
    friend class Registry;
    template <class T> friend class TypeBuilder;
    void flatten() const;

    std::string name_;
    std::type_index type_ = typeid(void);
    std::function<std::unique_ptr<Component>()> factory_;
    bool (*isInstance_)(const Component&) = nullptr;
    uint8_t hookMask_ = 0;
    bool isTransform_ = false;
    std::vector<std::unique_ptr<FieldInfo>> own_;
    std::vector<MessageInfo> messages_;
    std::vector<std::type_index> bases_;
    std::vector<DumpHook> dumpHooks_;

    mutable std::vector<const FieldInfo*> flat_;
    mutable uint64_t flatGeneration_ = 0;
};

namespace detail {
template <class T, class V> class MemberField final : public FieldInfo {
public:
    template <class C>
    MemberField(std::string name, V C::*member) : FieldInfo(std::move(name)), member_(member) {}
    void read(Component& c, const Json& in, ReadContext& ctx) const override {
        Codec<V>::read(in, static_cast<T&>(c).*member_, ctx);
    }
    void write(const Component& c, Json& out, WriteContext& ctx) const override {
        Codec<V>::write(static_cast<const T&>(c).*member_, out, ctx);
    }
    void copy(const Component& src, Component& dst, CloneContext& ctx) const override {
        copyValue(static_cast<const T&>(src).*member_, static_cast<T&>(dst).*member_, ctx);
    }

private:
    V T::*member_;
};

template <class T, class V, class G, class S> class PropertyField final : public FieldInfo {
public:
    PropertyField(std::string name, G get, S set)
        : FieldInfo(std::move(name)), get_(get), set_(set) {}
    void read(Component& c, const Json& in, ReadContext& ctx) const override {
        T& t = static_cast<T&>(c);
        V v = std::invoke(get_, std::as_const(t));
        Codec<V>::read(in, v, ctx);
        std::invoke(set_, t, v);
    }
    void write(const Component& c, Json& out, WriteContext& ctx) const override {
        V v = std::invoke(get_, static_cast<const T&>(c));
        Codec<V>::write(v, out, ctx);
    }
    void copy(const Component& src, Component& dst, CloneContext& ctx) const override {
        T& d = static_cast<T&>(dst);
        V from = std::invoke(get_, static_cast<const T&>(src));
        if constexpr (requires(V & to) { Codec<V>::copy(from, to, ctx); }) {
            V to = std::invoke(get_, std::as_const(d));
            Codec<V>::copy(from, to, ctx);
            std::invoke(set_, d, to);
        } else {
            std::invoke(set_, d, from);
        }
    }

private:
    G get_;
    S set_;
};

template <class A> constexpr MessageArgKind messageArgKindOf() {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, int>)
        return MessageArgKind::Int;
    else if constexpr (std::is_same_v<D, float>)
        return MessageArgKind::Float;
    else if constexpr (std::is_same_v<D, std::string>)
        return MessageArgKind::String;
    else if constexpr (std::is_same_v<D, GameObject*> || std::is_same_v<D, Ref<GameObject>>)
        return MessageArgKind::Object;
    else if constexpr (std::is_pointer_v<D> &&
                       std::is_base_of_v<Component, std::remove_pointer_t<D>>)
        return MessageArgKind::Component;
    else
        static_assert(sizeof(A) == 0, "a message takes nothing, an int, a float, a string or a "
                                      "scene object");
}

std::string shortTypeName(std::string_view written);
} // namespace detail

// What a VX_COMPONENT body calls through `t`.
template <class T> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // A data member of T (or of a base of T).
    template <class V, class C> TypeBuilder& field(std::string_view name, V C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the member belongs to another class");
        return add(std::make_unique<detail::MemberField<T, V>>(std::string(name), member));
    }
    // A value read through a getter and written through a setter: member functions of T or its
    // bases, or callables taking (const T&) and (T&, value).
    template <class G, class S> TypeBuilder& property(std::string_view name, G get, S set) {
        using V = std::decay_t<std::invoke_result_t<G, const T&>>;
        return add(
            std::make_unique<detail::PropertyField<T, V, G, S>>(std::string(name), get, set));
    }
    // A message handler by name (registered with Messages), no argument or one.
    template <class C> TypeBuilder& message(std::string_view name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>, "the handler belongs to another class");
        Messages::add<T>(name, static_cast<void (T::*)()>(fn));
        info_.messages_.push_back({std::string(name), MessageArgKind::None});
        return *this;
    }
    template <class C, class A> TypeBuilder& message(std::string_view name, void (C::*fn)(A)) {
        static_assert(std::is_base_of_v<C, T>, "the handler belongs to another class");
        Messages::add<T>(name, static_cast<void (T::*)(A)>(fn));
        info_.messages_.push_back({std::string(name), detail::messageArgKindOf<A>()});
        return *this;
    }
    // Takes the fields, messages and dump hooks of a registered base.
    template <class B> TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a base of this type");
        Messages::inherit<T, B>();
        info_.bases_.emplace_back(typeid(B));
        return *this;
    }
    // Adds data to this type's entry in state dumps (under the key "state").
    template <class Fn> TypeBuilder& dump(Fn fn) {
        info_.dumpHooks_.emplace_back([fn](const Component& c, Json& out, WriteContext& ctx) {
            fn(static_cast<const T&>(c), out, ctx);
        });
        return *this;
    }

private:
    TypeBuilder& add(std::unique_ptr<FieldInfo> f);
    TypeInfo& info_;
};

class Registry {
public:
    // Called by VX_COMPONENT from a static initialiser. A duplicate name is logged and ignored.
    template <class T> static bool add(std::string_view name, void (*build)(TypeBuilder<T>&)) {
        TypeInfo* info = addType(detail::shortTypeName(name), typeid(T), factoryOf<T>(), &isA<T>,
                                 hookMaskOf<T>(), std::is_base_of_v<Transform, T>);
        if (!info) return false;
        TypeBuilder<T> builder(*info);
        if (build) build(builder);
        return true;
    }

    static const TypeInfo* find(std::string_view name);
    static const TypeInfo* find(std::type_index type);
    static const TypeInfo* of(const Component& c) { return find(typeid(c)); }
    // Every registered type, by name.
    static std::vector<const TypeInfo*> types();

    // A new component of the named type on go; null (and nothing added) for an unknown or
    // abstract type.
    static Component* create(GameObject& go, std::string_view typeName);

    // Sets c's fields from a JSON object of field values, in the type's field order; keys that
    // name no field ("type", "enabled" and "state" aside) fail.
    static void readFields(Component& c, const Json& in, ReadContext& ctx);
    // Every registered field, in order, as keys of out.
    static void writeFields(const Component& c, Json& out, WriteContext& ctx);
    // Every registered field from src to dst (of the same type).
    static void copyFields(const Component& src, Component& dst, CloneContext& ctx);

private:
    template <class T> static std::function<std::unique_ptr<Component>()> factoryOf() {
        if constexpr (std::is_base_of_v<Transform, T> || std::is_abstract_v<T> ||
                      !std::is_default_constructible_v<T>)
            return {};
        else
            return [] { return std::make_unique<T>(); };
    }
    static TypeInfo* addType(std::string name, std::type_index type,
                             std::function<std::unique_ptr<Component>()> factory,
                             bool (*isInstance)(const Component&), uint8_t hookMask,
                             bool isTransform);
    static bool validName(const TypeInfo& info, const std::string& field);
    template <class T> friend class TypeBuilder;
};

template <class T> TypeBuilder<T>& TypeBuilder<T>::add(std::unique_ptr<FieldInfo> f) {
    if (Registry::validName(info_, f->name())) info_.own_.push_back(std::move(f));
    return *this;
}

} // namespace vx

#define VX_REGISTRY_CAT2(a, b) a##b
#define VX_REGISTRY_CAT(a, b) VX_REGISTRY_CAT2(a, b)

// Registers Type under the last part of its written name ("game::Bee" → "Bee").
#define VX_COMPONENT(Type) VX_COMPONENT_NAMED(Type, #Type)
#define VX_COMPONENT_NAMED(Type, Name)                                                             \
    static void VX_REGISTRY_CAT(vxRegister_, __LINE__)(::vx::TypeBuilder<Type> & t);               \
    [[maybe_unused]] static const bool VX_REGISTRY_CAT(vxRegistered_, __LINE__) =                  \
        ::vx::Registry::add<Type>(Name, &VX_REGISTRY_CAT(vxRegister_, __LINE__));                  \
    static void VX_REGISTRY_CAT(vxRegister_, __LINE__)([[maybe_unused]] ::vx::TypeBuilder<Type> & t)
