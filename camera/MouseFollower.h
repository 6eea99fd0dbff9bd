#pragma once

#include "platform/core/Component.h"

namespace vx {

// Keeps a UI element under the pointer: every frame tick its anchored position becomes the
// pointer's point in its parent's rectangle. Does nothing off a rect transform or without a
// rect-transform parent.
class MouseFollower final : public Component {
public:
    const char* typeName() const override { return "MouseFollower"; }
    void onUpdate() override;
};

} // namespace vx
