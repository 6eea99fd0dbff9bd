/*
 * Turns the object toward the main camera each frame and leaves its rotation alone while there is
 * none.
 */
#include "camera/LookAtCamera.h"

#include "platform/assets/Registry.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

namespace vx {

void LookAtCamera::onUpdate() {
    if (Camera* camera = Camera::main(engine())) transform().lookAt(camera->transform());
}

VX_COMPONENT(LookAtCamera) {}

} // namespace vx
