#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace vx {

// A softened subject for a follow camera: on every frame tick it closes a fixed fraction of the
// gap to target on each world axis, and optionally of the rotation.
class CameraTarget final : public Component {
public:
    Ref<Transform> target;
    // Fractions per frame tick, independent of the frame time; 1 snaps.
    float smoothx = 1;
    float smoothy = 1;
    float smoothz = 1;
    // 0 or less leaves the rotation alone.
    float smoothRotation = 0;

    const char* typeName() const override { return "CameraTarget"; }
    void onUpdate() override;
};

} // namespace vx
