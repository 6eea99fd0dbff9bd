#pragma once

#include "platform/core/Ref.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"

namespace vx {

// A sprite (or a plain colour without one) stretched over the rectangle. A filled image shows
// only fillAmount of it, cut along the fill method from the fill origin.
class Image final : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

    Sprite* sprite() const { return sprite_.get(); }
    const Ref<Sprite>& spriteRef() const { return sprite_; }
    void setSprite(Ref<Sprite> s) { sprite_ = std::move(s); }

    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    // Which edge or corner the fill starts from (0 = left / bottom / bottom-left ...).
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    // Kept within [0, 1].
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f);

    // Sizes the rectangle to the sprite's pixels (at the canvas's reference pixels per unit).
    void setNativeSize();

private:
    Ref<Sprite> sprite_;
    float fillAmount_ = 1.0f;
};

} // namespace vx
