/*
 * Builds sprites over texture rectangles and converts their pixel size to world units around the
 * pivot.
 */
#include "platform/render/Sprite.h"

namespace vx {

Sprite::Sprite(Ref<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
    : Asset("sprite"), texture_(std::move(texture)), rect_(rect), pivot_(pivot),
      pixelsPerUnit_(pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f) {}

std::unique_ptr<Sprite> Sprite::fromTexture(Texture2D& texture, float pixelsPerUnit) {
    Rect r{0, 0, static_cast<float>(texture.width()), static_cast<float>(texture.height())};
    auto s =
        std::make_unique<Sprite>(Ref<Texture2D>(texture), r, Vector2{0.5f, 0.5f}, pixelsPerUnit);
    s->setName(texture.name());
    return s;
}

Bounds Sprite::bounds() const {
    Vector3 size{rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_, 0};
    // A 200 x 100 rectangle at 100 pixels per unit with pivot (0, 0) has size (2, 1) and centre
    // (1, 0.5).
    Vector3 center{(0.5f - pivot_.x) * size.x, (0.5f - pivot_.y) * size.y, 0};
    return {center, size};
}

} // namespace vx
