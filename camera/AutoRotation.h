#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector.h"

namespace vx {

// Spins its object about axis at speed degrees per second of scaled time.
class AutoRotation final : public Component {
public:
    Vector3 axis{0, 1, 0};
    float speed = 1;
    // The axis is a world axis when set, else one of the object's own.
    bool worldSpace = false;

    const char* typeName() const override { return "AutoRotation"; }
    void onUpdate() override;
};

} // namespace vx
