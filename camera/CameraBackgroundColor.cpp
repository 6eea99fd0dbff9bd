#include "camera/CameraBackgroundColor.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"

namespace vx {

void CameraBackgroundColor::setBackgroundColor(Color value) {
    _backgroundColor = value;
    if (Camera* camera = gameObject().getComponent<Camera>()) camera->backgroundColor = value;
    RenderSettings::of(engine()).fogColor = value;
}

// The registration reaches the private stored colour through this friend.
struct CameraBackgroundColorFields {
    static constexpr Color CameraBackgroundColor::*stored =
        &CameraBackgroundColor::_backgroundColor;
};

// Scene data sets the stored colour only; the camera and fog change when code sets the property.
VX_COMPONENT(CameraBackgroundColor) {
    t.field("_backgroundColor", CameraBackgroundColorFields::stored);
}

} // namespace vx
