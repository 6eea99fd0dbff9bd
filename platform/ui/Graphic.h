#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Vector.h"

namespace vx {

class Camera;
class Canvas;
class RectTransform;

// Base of the UI elements drawn on a canvas: a colour and whether screen points hit it. An
// element is hit where its rect transform's rectangle lies under the point; an object without
// a rect transform is never hit.
class Graphic : public Component {
public:
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    // The nearest canvas at or above this object; null outside any canvas.
    Canvas* canvas() const;
    // Whether the screen point falls inside the rectangle seen through the camera (none for
    // an overlay canvas): the same test the event system makes. Only the geometry:
    // raycastTarget and activity are the caller's.
    bool raycast(Vector2 screen, const Camera* eventCamera) const;

protected:
    Graphic() = default;

private:
    Color color_ = Color::white();
};

} // namespace vx
