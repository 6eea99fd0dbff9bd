#include "paths/DrawableImage.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/RectTransform.h"
#include "platform/core/Transform.h"
#include "platform/ui/Image.h"
#include "util/Utils.h"

#include <algorithm>
#include <cmath>

namespace vx::XXLib {

namespace {

// Each channel clamped to [0, 1], scaled to 255 and rounded half to even.
Color32 to8Bit(Color c) {
    auto ch = [](float f) {
        if (std::isnan(f)) return uint8_t{0};
        return static_cast<uint8_t>(std::nearbyint(Mathf::clamp01(f) * 255.0f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

RectTransform* rectOf(Transform& t) {
    return t.isRect() ? static_cast<RectTransform*>(&t) : nullptr;
}

// Liang-Barsky: narrows [lo, hi] to the part of s + (e - s) f inside [mn, mx] on one axis.
bool clipAxis(double s, double e, double mn, double mx, double& lo, double& hi) {
    const double d = e - s;
    if (d == 0) return s >= mn && s <= mx;
    double a = (mn - s) / d, b = (mx - s) / d;
    if (a > b) std::swap(a, b);
    lo = std::max(lo, a);
    hi = std::min(hi, b);
    return lo <= hi;
}

} // namespace

DrawableImage::DrawableImage() {
    SetPenBrush();
}

void DrawableImage::SetPenBrush() {
    current_brush = [this](Vector2 p) { PenBrush(p); };
}

void DrawableImage::onCreate() {
    drawable = this;
    SetPenBrush();
    Image* image = gameObject().getComponent<Image>();
    drawable_sprite = image ? image->spriteRef() : Ref<Sprite>{};
    Sprite* sprite = drawable_sprite.get();
    drawable_texture = sprite ? sprite->textureRef() : Ref<Texture2D>{};
    Texture2D* tex = drawable_texture.get();
    if (sprite) {
        _width = static_cast<int>(sprite->rect().width);
        _height = static_cast<int>(sprite->rect().height);
    }
    const std::string who = "DrawableImage on '" + gameObject().name() + "': ";
    if (!tex) {
        Log::error(who + "no UI image with a textured sprite here; nothing will be painted");
    } else if (_width != tex->width() || _height != tex->height()) {
        Log::error(who + "the sprite covers " + std::to_string(_width) + " x " +
                   std::to_string(_height) + " pixels of a " + std::to_string(tex->width()) +
                   " x " + std::to_string(tex->height()) +
                   " texture; painting needs the whole texture, so nothing will be painted");
    } else if (!tex->isReadable()) {
        Log::error(who + "the texture is not readable; nothing will be painted");
    }
    if (canPaint())
        clean_colours_array.assign(static_cast<size_t>(_width) * _height, to8Bit(Reset_Colour));
    if (Reset_Canvas_On_Play) ResetCanvas();
}

Texture2D* DrawableImage::paintTexture() const {
    Texture2D* tex = drawable_texture.get();
    if (!tex || !tex->isReadable() || tex->width() != _width || tex->height() != _height)
        return nullptr;
    return tex;
}

bool DrawableImage::isOverThisObject(Vector2 screenPosition) {
    EventSystem* events = EventSystem::current();
    if (!events) return false;
    events->raycastAll(screenPosition, _hits);
    GameObject* self = &gameObject();
    return std::any_of(_hits.begin(), _hits.end(),
                       [self](const RaycastResult& r) { return r.gameObject.get() == self; });
}

void DrawableImage::onUpdate() {
    Input& input = engine().input();
    const Vector2 pointer = input.mousePosition();
    // A callback or a brush may destroy this component; nothing runs on after that.
    const Ref<DrawableImage> self(this);

    if (input.getMouseButtonDown(0) && isOverThisObject(pointer)) {
        _touchDown = true;
        if (auto cb = _callback) {
            cb(0);
            if (!self || isDestroying()) return;
        }
    }
    const bool held = input.getMouseButton(0);
    if (!held) {
        no_drawing_on_current_drag = false;
        previous_drag_position = {};
    } else if (!no_drawing_on_current_drag) {
        if (!uiCamera) uiCamera = Camera::main(engine());
        RectTransform* rect = rectOf(transform());
        const Vector2 local = Utils::ScreenPtToRectPoint(pointer, rect, uiCamera.get());
        if (rect && isOverThisObject(pointer)) {
            if (auto brush = current_brush) {
                brush(local);
                if (!self || isDestroying()) return;
            }
            _points.push_back(transform().transformPoint({local.x, local.y, 0}));
        } else {
            // The stroke breaks where the pointer leaves; a press that began outside never paints.
            previous_drag_position = {};
            if (!mouse_was_previously_held_down) no_drawing_on_current_drag = true;
        }
    }
    mouse_was_previously_held_down = held;
    if (input.getMouseButtonUp(0) && _touchDown) {
        _touchDown = false;
        if (auto cb = _callback) cb(1);
    }
}

void DrawableImage::PenBrush(Vector2 localPosition) {
    RectTransform* rt = rectOf(transform());
    if (!rt) return;
    const Rect r = rt->rect();
    const Vector2 q = localPosition + Vector2{r.width * 0.5f, r.height * 0.5f};
    if (previous_drag_position.sqrMagnitude() < Mathf::PointEqualitySqr)
        MarkPixelsToColour(q, Pen_Width, Pen_Colour);
    else
        ColourBetween(previous_drag_position, q, Pen_Width, Pen_Colour);
    ApplyMarkedPixelChanges();
    previous_drag_position = q;
}

bool DrawableImage::clipSpan(float center, int thickness, int size, int& lo, int& hi) {
    if (!std::isfinite(center) || thickness < 0 || size <= 0) return false;
    const double c = std::trunc(static_cast<double>(center));
    const double a = std::max(c - thickness, 0.0);
    const double b = std::min(c + thickness, static_cast<double>(size - 1));
    if (a > b) return false;
    lo = static_cast<int>(a);
    hi = static_cast<int>(b);
    return true;
}

void DrawableImage::MarkPixelsToColour(Vector2 centerPixel, int thickness, Color colour) {
    Texture2D* tex = paintTexture();
    int x0, x1, y0, y1;
    if (!tex || !clipSpan(centerPixel.x, thickness, _width, x0, x1) ||
        !clipSpan(centerPixel.y, thickness, _height, y0, y1))
        return;
    const Color32 c = to8Bit(colour);
    // Row by row: pixels of a row sit next to each other.
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            tex->setPixel32(x, y, c);
    _pendingUpload = true;
}

void DrawableImage::MarkPixelToChange(int x, int y, Color colour) {
    Texture2D* tex = paintTexture();
    // Checked per axis: a column past the edge must not wrap onto the next row.
    if (!tex || x < 0 || y < 0 || x >= _width || y >= _height) return;
    tex->setPixel32(x, y, to8Bit(colour));
    _pendingUpload = true;
}

void DrawableImage::ColourBetween(Vector2 startPoint, Vector2 endPoint, int width, Color colour) {
    const Vector2 s = startPoint, e = endPoint;
    if (width < 0 || !std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(e.x) ||
        !std::isfinite(e.y) || !paintTexture())
        return;
    const float d = Vector2::distance(s, e);
    const float step = 1.0f / d;
    // Only the part of the segment whose dabs can reach the texture is walked; the margin
    // covers the dab and the cut of its centre toward zero.
    const double margin = static_cast<double>(width) + 2.0;
    double lo = 0, hi = 1;
    if (!clipAxis(s.x, e.x, -margin, _width + margin, lo, hi) ||
        !clipAxis(s.y, e.y, -margin, _height + margin, lo, hi))
        return;
    // Every centre found here lies within the margin of the texture, so it fits an int.
    _dabs.clear();
    auto addDab = [this](double x, double y) {
        _dabs.push_back({static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y))});
    };
    if (lo <= 0 && hi >= 1) {
        // Both ends near the texture: the steps accumulate in single precision.
        for (float f = 0; f <= 1; f += step) {
            const Vector2 c = s + (e - s) * std::clamp(f, 0.0f, 1.0f);
            addDab(c.x, c.y);
        }
    } else {
        // A segment reaching far outside: its steps from where it nears the texture, in double
        // precision, where a step of a long segment is still far above the rounding of f.
        const double dd = static_cast<double>(d);
        const Vector2 delta = e - s;
        for (double k = std::floor(lo * dd); k <= std::ceil(hi * dd) && k <= dd; ++k) {
            const double f = k / dd;
            addDab(static_cast<float>(s.x + delta.x * f), static_cast<float>(s.y + delta.y * f));
        }
    }
    markDabs(width, colour);
}

// The dabs of one segment cover each row in one run of columns: the centres move monotonically
// along both axes, so the dabs over a row are consecutive and span from the first's column to
// the last's. Painting the runs writes every covered pixel once instead of once per dab.
void DrawableImage::markDabs(int width, Color colour) {
    if (_dabs.empty()) return;
    if (_dabs.front().y > _dabs.back().y) std::reverse(_dabs.begin(), _dabs.end());
    const int64_t w = width;
    for (size_t i = 1; i < _dabs.size(); ++i) {
        // Neighbours too far apart to touch leave gaps in a run: dab by dab instead.
        if (std::abs(int64_t{_dabs[i].x} - _dabs[i - 1].x) > 2 * w + 1) {
            for (Vector2Int c : _dabs)
                MarkPixelsToColour({static_cast<float>(c.x), static_cast<float>(c.y)}, width,
                                   colour);
            return;
        }
    }
    Texture2D* tex = paintTexture();
    if (!tex) return;
    const Color32 c = to8Bit(colour);
    const int64_t y0 = std::max<int64_t>(0, _dabs.front().y - w);
    const int64_t y1 = std::min<int64_t>(_height - 1, _dabs.back().y + w);
    size_t first = 0, end = 0;
    for (int64_t y = y0; y <= y1; ++y) {
        while (end < _dabs.size() && _dabs[end].y <= y + w)
            ++end;
        while (first < end && _dabs[first].y < y - w)
            ++first;
        if (first >= end) continue;
        const int64_t a = std::max<int64_t>(0, std::min(_dabs[first].x, _dabs[end - 1].x) - w);
        const int64_t b =
            std::min<int64_t>(_width - 1, std::max(_dabs[first].x, _dabs[end - 1].x) + w);
        for (int64_t x = a; x <= b; ++x)
            tex->setPixel32(static_cast<int>(x), static_cast<int>(y), c);
        if (a <= b) _pendingUpload = true;
    }
}

void DrawableImage::ApplyMarkedPixelChanges() {
    Texture2D* tex = drawable_texture.get();
    if (!tex || !_pendingUpload) return;
    tex->apply();
    _pendingUpload = false;
}

void DrawableImage::ColourPixels(Vector2 centerPixel, int thickness, Color colour) {
    MarkPixelsToColour(centerPixel, thickness, colour);
    ApplyMarkedPixelChanges();
}

Vector2 DrawableImage::WorldToPixelCoordinates(Vector2 worldPosition) const {
    Sprite* sprite = drawable_sprite.get();
    if (!sprite) return {};
    const Vector3 l = transform().inverseTransformPoint({worldPosition.x, worldPosition.y, 0});
    const float w = sprite->rect().width, h = sprite->rect().height;
    const float k = w / sprite->bounds().size.x * transform().localScale().x;
    return {Mathf::round(w * 0.5f + l.x * k), Mathf::round(h * 0.5f + l.y * k)};
}

void DrawableImage::ResetCanvas() {
    if (Texture2D* tex = paintTexture()) {
        tex->setPixels32(clean_colours_array);
        tex->apply();
        _pendingUpload = false;
    }
    _points.clear();
}

VX_COMPONENT(DrawableImage) {
    t.field("uiCamera", &DrawableImage::uiCamera);
    t.field("Pen_Colour", &DrawableImage::Pen_Colour);
    t.field("Pen_Width", &DrawableImage::Pen_Width);
    t.field("Reset_Canvas_On_Play", &DrawableImage::Reset_Canvas_On_Play);
    t.field("Reset_Colour", &DrawableImage::Reset_Colour);
}

} // namespace vx::XXLib
