/*
 * Gives each object an anchor shared with its handles, and clears its target on destruction to
 * empty them all.
 */
#include "platform/core/Object.h"

#include <atomic>

namespace vx {

namespace {
std::atomic<uint64_t> nextId{1};
}

Object::Object() : anchor_(new detail::Anchor{this, 1}), id_(nextId++) {}

Object::~Object() {
    detachHandles();
    detail::release(anchor_);
}

void Object::detachHandles() {
    anchor_->target = nullptr;
}

} // namespace vx
