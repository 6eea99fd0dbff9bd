/*
 * Clamps the fill amount, resizes an image to match its sprite, and registers the enums and fields
 * by name.
 */
#include "platform/ui/Image.h"

#include "platform/assets/Registry.h"
#include "platform/core/Mathf.h"
#include "platform/core/RectTransform.h"
#include "platform/ui/Canvas.h"

#include <cmath>

namespace vx {

VX_ENUM(Image::Type, {{"Simple", Image::Type::Simple},
                      {"Sliced", Image::Type::Sliced},
                      {"Tiled", Image::Type::Tiled},
                      {"Filled", Image::Type::Filled}})
VX_ENUM(Image::FillMethod, {{"Horizontal", Image::FillMethod::Horizontal},
                            {"Vertical", Image::FillMethod::Vertical},
                            {"Radial90", Image::FillMethod::Radial90},
                            {"Radial180", Image::FillMethod::Radial180},
                            {"Radial360", Image::FillMethod::Radial360}})

void Image::setFillAmount(float f) {
    // NaN would otherwise slip through the clamp.
    fillAmount_ = std::isnan(f) ? 0.0f : Mathf::clamp01(f);
}

void Image::setNativeSize() {
    RectTransform* rt = rectTransform();
    const Sprite* s = sprite();
    // Without a rect transform or a sprite the size is left as it is.
    if (!rt || !s) return;
    const Canvas* c = canvas();
    float reference = c ? c->referencePixelsPerUnit : 100.0f;
    // Converts sprite pixels to canvas units: with a reference of 100 and a sprite of 50 pixels
    // per unit, k is 2, so a 200 by 100 sprite gives a 400 by 200 rectangle.
    float k = reference / s->pixelsPerUnit();
    Vector2 size{s->rect().width * k, s->rect().height * k};
    // The anchors stay; only the size beyond them changes.
    rt->setSizeWithCurrentAnchors(RectAxis::Horizontal, size.x);
    rt->setSizeWithCurrentAnchors(RectAxis::Vertical, size.y);
}

VX_COMPONENT(Image) {
    t.base<Graphic>();
    t.property("sprite", &Image::spriteRef, &Image::setSprite);
    t.field("imageType", &Image::type);
    t.field("fillMethod", &Image::fillMethod);
    t.field("fillOrigin", &Image::fillOrigin);
    t.field("fillClockwise", &Image::fillClockwise);
    t.field("preserveAspect", &Image::preserveAspect);
    // Registered with its setter, not as a plain field like those above, because fillAmount_ must
    // go through the clamp to stay within [0, 1].
    t.property("fillAmount", &Image::fillAmount, &Image::setFillAmount);
}

} // namespace vx
