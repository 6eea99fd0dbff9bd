#pragma once

#include "platform/core/Component.h"

namespace vx {

// Turns its object every frame tick so that its forward axis points at the main camera.
class LookAtCamera final : public Component {
public:
    const char* typeName() const override { return "LookAtCamera"; }
    void onUpdate() override;
};

} // namespace vx
