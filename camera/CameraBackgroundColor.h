#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"

namespace vx {

// One colour for the camera's background and the scene's fog.
class CameraBackgroundColor final : public Component {
public:
    const char* typeName() const override { return "CameraBackgroundColor"; }

    Color backgroundColor() const { return _backgroundColor; }
    // Also the background of the camera on this object (when there is one) and the fog colour.
    void setBackgroundColor(Color value);

private:
    friend struct CameraBackgroundColorFields;
    Color _backgroundColor{0, 0, 0, 0};
};

} // namespace vx
