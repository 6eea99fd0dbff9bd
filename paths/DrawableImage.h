#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/EventSystem.h"

#include <functional>
#include <vector>

namespace vx::XXLib {

// Lets the player paint on a UI image's texture with the pointer. While button 0 is held over
// the image each frame tick hands the pointer, in the rectangle's local coordinates, to the
// current brush; the pen brush stamps square dabs joined from the previous frame's position.
// The image's sprite must cover its whole texture, and the texture must be readable; otherwise
// one log line names the object and nothing is painted.
//
// Dabs are written straight into the texture's pixels and the texture is handed to the
// renderer once per brush call, so a stroke frame costs the pixels it paints plus one upload.
class DrawableImage final : public Component {
public:
    // The pointer position in the image rectangle's local coordinates.
    using Brush_Function = std::function<void(Vector2)>;

    // Maps the screen pointer into the rectangle; the main camera when still empty on the
    // first painting frame.
    Ref<Camera> uiCamera;
    Color Pen_Colour{0, 0, 0, 1};
    // Half the side of a square dab: a dab covers (2 * Pen_Width + 1)^2 pixels.
    int Pen_Width = 10;
    Brush_Function current_brush;
    bool Reset_Canvas_On_Play = true;
    Color Reset_Colour{0, 0, 0, 0};

    // The most recently created instance.
    static inline Ref<DrawableImage> drawable;

    DrawableImage();
    const char* typeName() const override { return "DrawableImage"; }
    void onCreate() override;
    void onUpdate() override;

    // Called with 0 when a press begins over the image and with 1 when that press is released,
    // wherever the pointer then is.
    void setCallback(std::function<void(int)> callback) { _callback = std::move(callback); }
    // World positions of every painted point since the last reset, in order (the live list).
    std::vector<Vector3>& getPoints() { return _points; }

    void SetPenBrush();
    void PenBrush(Vector2 localPosition);
    void BrushTemplate(Vector2 localPosition) { PenBrush(localPosition); }

    // The square of pixels within thickness of the centre pixel (cut toward zero), clipped to
    // the texture.
    void MarkPixelsToColour(Vector2 centerPixel, int thickness, Color colour);
    // One pixel, left alone outside the texture.
    void MarkPixelToChange(int x, int y, Color colour);
    // About one dab per pixel of distance from start to end; one dab at start when they meet.
    void ColourBetween(Vector2 startPoint, Vector2 endPoint, int width, Color colour);
    // Hands the marked pixels to the renderer: one upload, none when nothing was marked.
    void ApplyMarkedPixelChanges();
    // The same square written and uploaded at once.
    void ColourPixels(Vector2 centerPixel, int thickness, Color colour);
    // The pixel a world point falls on (nearest integers, halves to even).
    Vector2 WorldToPixelCoordinates(Vector2 worldPosition) const;
    // Every pixel back to Reset_Colour, uploaded, and the point list emptied.
    void ResetCanvas();

    Texture2D* texture() const { return drawable_texture.get(); }
    Sprite* sprite() const { return drawable_sprite.get(); }
    // Whether a readable texture wholly covered by the sprite is there to paint on.
    bool canPaint() const { return paintTexture() != nullptr; }
    Vector2 previousDragPosition() const { return previous_drag_position; }
    bool isTouchDown() const { return _touchDown; }
    bool isDrawingBlocked() const { return no_drawing_on_current_drag; }

private:
    bool isOverThisObject(Vector2 screenPosition);
    Texture2D* paintTexture() const;
    // Column or row span [lo, hi] of a square clipped to [0, size); false when empty.
    static bool clipSpan(float center, int thickness, int size, int& lo, int& hi);
    // Marks square dabs of the given half side at the centres in _dabs.
    void markDabs(int width, Color colour);

    Ref<Sprite> drawable_sprite;
    Ref<Texture2D> drawable_texture;
    Vector2 previous_drag_position;
    std::vector<Color32> clean_colours_array;
    bool mouse_was_previously_held_down = false;
    bool no_drawing_on_current_drag = false;
    std::function<void(int)> _callback;
    std::vector<Vector3> _points;
    bool _touchDown = false;

    // The sprite rectangle's size, cut to integers.
    int _width = 0;
    int _height = 0;
    bool _pendingUpload = false;
    // Reused by every pointer test, so a stroke frame allocates nothing.
    std::vector<RaycastResult> _hits;
    // The dab centres of one segment, reused by every stroke frame.
    std::vector<Vector2Int> _dabs;
};

} // namespace vx::XXLib
