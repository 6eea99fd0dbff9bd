#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vx {

class RectTransform;

// A left/right slider driven by a drag anywhere on the screen that goes down off the UI: value
// follows the pointer's x across the bar's own rectangle, -1 at the left end to 1 at the right,
// and springs back to 0 when the finger lifts.
class LeftRightBar final : public Component {
public:
    Ref<RectTransform> dot;
    float value = 0;

    const char* typeName() const override { return "LeftRightBar"; }
    void onUpdate() override;

    // x in the bar's local points, clamped to the bar; a bar without width gives value 0.
    void setDotPosition(float x);
    bool isTouching() const { return _isTouching; }

private:
    bool _isTouching = false;
};

} // namespace vx
