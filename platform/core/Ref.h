#pragma once

#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace vx {

class Object;

namespace detail {
// Shared between an object and every handle to it. The object holds one count for itself, so
// the anchor outlives whichever of the object and its last handle goes last.
struct Anchor {
    Object* target;
    uint32_t count;
};

inline void release(Anchor* a) {
    if (a && --a->count == 0) delete a;
}
} // namespace detail

// Weak handle to an engine object (scene object, component, transform, asset): reads as empty
// once its target is destroyed. Resolving costs one load and one compare.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : anchor_(target ? target->anchor() : nullptr) { retain(); }
    Ref(T& target) : anchor_(target.anchor()) { retain(); }
    Ref(const Ref& o) : anchor_(o.anchor_) { retain(); }
    Ref(Ref&& o) noexcept : anchor_(o.anchor_) { o.anchor_ = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : anchor_(o.anchorOf()) {
        retain();
    }
    ~Ref() { detail::release(anchor_); }

    Ref& operator=(const Ref& o) {
        if (anchor_ != o.anchor_) {
            detail::release(anchor_);
            anchor_ = o.anchor_;
            retain();
        }
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            detail::release(anchor_);
            anchor_ = o.anchor_;
            o.anchor_ = nullptr;
        }
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    T* get() const { return anchor_ ? static_cast<T*>(anchor_->target) : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    bool empty() const { return get() == nullptr; }
    // Dereferencing an empty handle is a checked error, never undefined behaviour.
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    void reset() {
        detail::release(anchor_);
        anchor_ = nullptr;
    }
    // Same target (or both empty, including a destroyed target and a null handle).
    template <class U> bool operator==(const Ref<U>& o) const {
        return static_cast<const void*>(get()) == static_cast<const void*>(o.get());
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }

    detail::Anchor* anchorOf() const { return anchor_; }

private:
    void retain() {
        if (anchor_) ++anchor_->count;
    }
    T& deref() const {
        T* p = get();
        if (!p) throw std::logic_error("use of an empty engine object handle");
        return *p;
    }

    detail::Anchor* anchor_ = nullptr;
};

} // namespace vx
