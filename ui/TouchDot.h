#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector.h"

namespace vx {

class RectTransform;

// A virtual joystick: a touch that goes down off the UI shows circle where it went down and dot
// under the finger; getDirection is the knob's offset from the touch-down point, neither
// normalised nor limited to the circle, and zero once the finger lifts.
class TouchDot final : public Component {
public:
    Ref<RectTransform> circle;
    Ref<RectTransform> dot;

    const char* typeName() const override { return "TouchDot"; }
    void onStart() override;
    void onUpdate() override;

    Vector3 getDirection() const { return _direction; }

private:
    Vector3 _touchDown;
    Vector3 _direction;
};

} // namespace vx
