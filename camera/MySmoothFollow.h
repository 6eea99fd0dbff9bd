#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace vx {

// Pulls its object toward target on the chosen world axes by a fixed fraction of the gap on
// every frame tick (not scaled by the frame time, so 1 snaps).
class MySmoothFollow final : public Component {
public:
    Ref<Transform> target;
    float smooth = 1;
    bool x = false;
    bool y = false;
    bool z = false;

    const char* typeName() const override { return "MySmoothFollow"; }
    void onUpdate() override;
};

} // namespace vx
