#pragma once

#include "platform/core/Ref.h"

#include <cstdint>
#include <string>

namespace vx {

// Base of every engine object a handle can point at.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    detail::Anchor* anchor() const { return anchor_; }
    // Unique for the life of the process; never reused.
    uint64_t instanceId() const { return id_; }

protected:
    // Makes every handle read as empty before the object is actually freed.
    void detachHandles();

private:
    detail::Anchor* anchor_;
    uint64_t id_;
};

template <class T, class U> Ref<T> ref_cast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

} // namespace vx
