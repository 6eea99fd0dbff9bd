#pragma once

#include "platform/assets/Asset.h"
#include "platform/core/Geometry.h"
#include "platform/core/Ref.h"
#include "platform/render/Texture.h"

namespace vx {

// A rectangle of a texture shown as a picture. The rectangle is in texture pixels; the pivot
// is a fraction of the rectangle ((0.5, 0.5) is its centre); pixels per unit sets how large
// it is in world units.
class Sprite final : public Asset {
public:
    explicit Sprite(Ref<Texture2D> texture = {}, Rect rect = {}, Vector2 pivot = {0.5f, 0.5f},
                    float pixelsPerUnit = 100.0f);
    // The whole texture, pivot at the centre.
    static std::unique_ptr<Sprite> fromTexture(Texture2D& texture, float pixelsPerUnit = 100.0f);

    Texture2D* texture() const { return texture_.get(); }
    const Ref<Texture2D>& textureRef() const { return texture_; }
    const Rect& rect() const { return rect_; }
    Vector2 pivot() const { return pivot_; }
    // The pivot in pixels from the rectangle's lower-left corner.
    Vector2 pivotPixels() const { return {pivot_.x * rect_.width, pivot_.y * rect_.height}; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // In the sprite's own space (world units, origin at the pivot); flat in z.
    Bounds bounds() const;

private:
    Ref<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
};

} // namespace vx
