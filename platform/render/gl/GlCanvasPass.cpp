/*
 * Turns the images and texts of canvases into one stream of coloured triangles and draws it in
 * batches. build walks each canvas's transform tree, computes world-space vertices and groups
 * neighbours that share texture, mode and view; draw uploads the stream once and replays the
 * batches in order. Elements blend over what was drawn before them, so the order of the walk is
 * the order on screen. build takes the canvases in list order, so sortCanvases has to run before
 * it to have an effect.
 */
#include "platform/render/gl/GlCanvasPass.h"

#include "platform/core/GameObject.h"
#include "platform/core/RectTransform.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/gl/GlGlyphAtlas.h"
#include "platform/render/gl/GlInstance.h"
#include "platform/render/gl/GlSurfaceProgram.h"
#include "platform/render/gl/GlTextureCache.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace vx::gl {

namespace {

constexpr int ImageMode = 0;
constexpr int GlyphMode = 1;

// The same fraction is used for a position and for its texture coordinate, which keeps the two in
// step.
Vector2 lerpRect(Rect r, Vector2 f) {
    return {r.x + r.width * f.x, r.y + r.height * f.y};
}

// Where a ray from c (inside the unit square or on its edge) leaves the square.
Vector2 exitPoint(Vector2 c, float degrees) {
    float a = degrees * Mathf::Deg2Rad;
    float dx = std::cos(a), dy = std::sin(a);
    // Each side the ray heads towards gives a distance, and the smallest belongs to the side met
    // first. From (0.5, 0.5) at 0 degrees, t is 0.5 and the exit is (1, 0.5). Directions close to
    // zero are skipped to avoid dividing by them.
    float t = 1e9f;
    if (dx > 1e-6f) t = std::min(t, (1 - c.x) / dx);
    if (dx < -1e-6f) t = std::min(t, -c.x / dx);
    if (dy > 1e-6f) t = std::min(t, (1 - c.y) / dy);
    if (dy < -1e-6f) t = std::min(t, -c.y / dy);
    if (t > 1e8f) t = 0;
    return {std::clamp(c.x + dx * t, 0.0f, 1.0f), std::clamp(c.y + dy * t, 0.0f, 1.0f)};
}

Rect fitAspect(Rect r, float aspect) {
    if (aspect <= 0 || r.width <= 0 || r.height <= 0) return r;
    // A 200 x 100 rectangle with aspect 1 is too wide: the width becomes 100 and x moves by 50 to
    // stay centred.
    if (r.width / r.height > aspect) {
        float w = r.height * aspect;
        return {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
    }
    float h = r.width / aspect;
    return {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
}

} // namespace

// Decodes the UTF-8 character at i and moves i past it; i must be below the size on entry.
// Malformed input gives the replacement character and moves on by one byte, so a loop over the
// text always ends.
char32_t GlCanvasPass::nextCodePoint(std::string_view s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    // The lead byte's top bits tell how many bytes follow: 110 means one, 1110 two and 11110
    // three. A stray continuation byte gives 0 and is replaced below.
    int extra = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 0;
    if (extra == 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return U'\uFFFD';
    }
    // The mask keeps the lead byte's payload. For the bytes C3 A9 it is 1F, leaving 3; the loop
    // then forms 3 * 64 + 41 = 233, the code point of é.
    char32_t c = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((n & 0xC0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        c = (c << 6) | (n & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return c;
}

void GlCanvasPass::sortCanvases() {
    // A camera canvas with no camera set counts as an overlay here, in line with buildCanvas,
    // which lays it out in screen pixels.
    auto rank = [](const Canvas* c) {
        return c->renderMode == RenderMode::ScreenSpaceOverlay ||
               (c->renderMode == RenderMode::ScreenSpaceCamera && !c->worldCamera);
    };
    // Insertion keeps hierarchy order among equals and needs no scratch memory.
    for (size_t i = 1; i < canvases_.size(); ++i)
        for (size_t j = i; j > 0; --j) {
            const Canvas* a = canvases_[j - 1];
            const Canvas* b = canvases_[j];
            // Rank is compared first, so a camera canvas with sorting order 100 still draws
            // beneath an overlay with order 0.
            bool later = rank(a) != rank(b) ? rank(a) > rank(b) : a->sortingOrder > b->sortingOrder;
            if (!later) break;
            std::swap(canvases_[j - 1], canvases_[j]);
        }
}

void GlCanvasPass::build(const Screen& screen, int targetWidth, int targetHeight,
                         GlTextureCache& textures, GlGlyphAtlas& atlas) {
    textures_ = &textures;
    atlas_ = &atlas;
    // A target 1600 wide for a screen 800 wide gives 2, which addText uses to rasterise glyphs at
    // twice the size.
    float targetScale =
        screen.width > 0 ? static_cast<float>(targetWidth) / static_cast<float>(screen.width) : 1;
    (void)targetHeight;
    // A glyph atlas that starts over mid-way leaves earlier quads pointing at lost glyphs:
    // build once more on the fresh atlas.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The generation is read before any quad is built and compared afterwards, which is how a
        // restart is noticed. The lists are cleared on each pass so the second does not append to
        // the first.
        uint32_t generation = atlas.generation();
        stream_.clear();
        views_.clear();
        batches_.clear();
        quads_ = 0;
        for (Canvas* c : canvases_)
            buildCanvas(*c, screen, targetScale);
        if (atlas.generation() == generation) break;
    }
}

void GlCanvasPass::buildCanvas(Canvas& canvas, const Screen& screen, float targetScale) {
    View v;
    Camera* cam = canvas.renderMode == RenderMode::ScreenSpaceOverlay  ? nullptr
                  : canvas.renderMode == RenderMode::ScreenSpaceCamera ? canvas.worldCamera.get()
                                                                       : canvas.eventCamera();
    // A screen-space camera canvas whose camera is missing or inactive falls through to the
    // overlay projection, while a world canvas in that state is left out.
    if (cam && cam->isActiveAndEnabled()) {
        v.view = cam->worldToCameraMatrix();
        v.projection = cam->projectionMatrix();
        v.viewport = cam->rect;
        v.depthTest = true;
        v.camera = cam;
    } else if (canvas.renderMode == RenderMode::WorldSpace) {
        return; // nothing sees a world canvas without a camera
    } else {
        // The overlay's world space is the screen's pixels.
        v.projection = Matrix4x4::ortho(0, static_cast<float>(screen.width), 0,
                                        static_cast<float>(screen.height), -100000, 100000);
    }
    targetScale_ = targetScale;
    // The view must be in the list before the walk starts, because open and addText take the last
    // one as the current view.
    views_.push_back(v);
    visit(canvas.transform());
}

void GlCanvasPass::visit(Transform& t) {
    GameObject& go = t.gameObject();
    // An inactive object cuts off its whole subtree, while a disabled component below skips only
    // itself. An object's own elements come before its children's, so children draw on top.
    if (!go.activeInHierarchy() || go.isDestroying()) return;
    for (const auto& c : go.components()) {
        if (!c->enabled() || c->isDestroying()) continue;
        if (auto* img = dynamic_cast<const Image*>(c.get()))
            addImage(*img);
        else if (auto* txt = dynamic_cast<const Text*>(c.get()))
            addText(*txt);
    }
    for (Transform* child : t.children())
        visit(*child);
}

// Continues the last batch when texture, mode and view all match, otherwise starts one at the
// current end of the stream. Earlier batches are not searched, since joining one would draw the
// element too early.
void GlCanvasPass::open(GLuint texture, int mode) {
    int first = stream_.size();
    int view = static_cast<int>(views_.size()) - 1;
    if (!batches_.empty()) {
        Batch& b = batches_.back();
        if (b.texture == texture && b.mode == mode && b.view == view) return;
        if (b.count == 0) {
            b = {texture, mode, first, 0, view};
            return;
        }
    }
    batches_.push_back({texture, mode, first, 0, view});
}

void GlCanvasPass::quad(const Matrix4x4& m, Rect r, Rect uv, const float color[4], GLuint texture,
                        int mode) {
    // The batch must be open before any triangle is added, because triangle counts its vertices
    // into the last one.
    open(texture, mode);
    Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Vector2 a[3] = {corners[0], corners[1], corners[2]};
    Vector2 b[3] = {corners[0], corners[2], corners[3]};
    triangle(m, a, r, uv, color);
    triangle(m, b, r, uv, color);
    ++quads_;
}

// p are fractions of r; uv follows them over the uv rectangle.
void GlCanvasPass::triangle(const Matrix4x4& m, const Vector2 p[3], Rect r, Rect uv,
                            const float color[4]) {
    auto& out = stream_.vertices();
    for (int i = 0; i < 3; ++i) {
        Vector2 local = lerpRect(r, p[i]);
        Vector2 tc = lerpRect(uv, p[i]);
        // Vertices are moved to world space here, so elements with different transforms can share
        // a batch and draw needs no matrix per element.
        Vector3 w = m.multiplyPoint3x4({local.x, local.y, 0});
        out.push_back(
            {{w.x, w.y, w.z}, {0, 0, 0}, {tc.x, tc.y}, {color[0], color[1], color[2], color[3]}});
    }
    batches_.back().count += 3;
}

void GlCanvasPass::addImage(const Image& image) {
    RectTransform* rt = image.rectTransform();
    Color c = image.color();
    if (!rt || c.a <= 0) return;
    const float color[4] = {c.r, c.g, c.b, c.a};
    Rect r = rt->rect();
    Rect uv{0, 0, 1, 1};
    GLuint texture = textures_->white();
    if (const Sprite* s = image.sprite()) {
        if (const Texture2D* t = s->texture(); t && t->width() > 0 && t->height() > 0) {
            const Rect& sr = s->rect();
            float tw = static_cast<float>(t->width()), th = static_cast<float>(t->height());
            // A 32 x 32 sprite rectangle at (64, 0) in a 128 x 128 texture gives the uv rectangle
            // (0.5, 0, 0.25, 0.25).
            uv = {sr.x / tw, sr.y / th, sr.width / tw, sr.height / th};
            texture = textures_->get(t);
        }
        if (image.preserveAspect && s->rect().height > 0)
            r = fitAspect(r, s->rect().width / s->rect().height);
    }
    int mode = ImageMode;
    // This also takes in a sprite that has no usable texture, since the white one is still
    // selected then.
    if (texture == textures_->white()) {
        // Plain colour from the atlas's solid block: the same colour, and texts next to the
        // image go out in the same draw.
        texture = atlas_->texture();
        mode = GlyphMode;
        // The uv rectangle has no size, so all corners read the same point of the solid block.
        uv = {atlas_->solidU(), atlas_->solidV(), 0, 0};
    }
    const Matrix4x4& m = rt->localToWorldMatrix();
    if (image.type != Image::Type::Filled || image.fillAmount() >= 1.0f) {
        quad(m, r, uv, color, texture, mode);
        return;
    }
    float f = image.fillAmount();
    if (f <= 0) return;
    switch (image.fillMethod) {
    case Image::FillMethod::Horizontal:
    case Image::FillMethod::Vertical: {
        bool horizontal = image.fillMethod == Image::FillMethod::Horizontal;
        bool fromFar = image.fillOrigin == 1;
        // Position and uv are cut by the same fraction, so filling uncovers the picture instead of
        // squeezing it.
        Rect part = r, partUv = uv;
        if (horizontal) {
            part.width *= f;
            partUv.width *= f;
            if (fromFar) {
                // Filling a width of 200 to a quarter from the far side leaves a width of 50,
                // moved by 150.
                part.x += r.width - part.width;
                partUv.x += uv.width - partUv.width;
            }
        } else {
            part.height *= f;
            partUv.height *= f;
            if (fromFar) {
                part.y += r.height - part.height;
                partUv.y += uv.height - partUv.height;
            }
        }
        quad(m, part, partUv, color, texture, mode);
        return;
    }
    default:
        // radial adds triangles directly instead of through quad, so the batch is opened here and
        // the whole wedge counts as one quad.
        open(texture, mode);
        radial(image, m, r, uv, color);
        ++quads_;
    }
}

// A wedge of the rectangle swept about a centre, as a fan whose points all lie on the edge:
// the rectangle's corners inside the sweep are points of the fan, so the edges stay straight.
void GlCanvasPass::radial(const Image& image, const Matrix4x4& m, Rect r, Rect uv,
                          const float color[4]) {
    // The mask keeps the index within the four-entry tables below; 5 becomes 1.
    int o = image.fillOrigin & 3;
    Vector2 centre;
    float lo, hi;
    switch (image.fillMethod) {
    case Image::FillMethod::Radial90: {
        const Vector2 corner[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        // Each start angle makes the quarter turn cover the inside of the square: at corner (0, 1)
        // it runs from -90, straight down, to 0, along the top edge.
        const float start[4] = {0, -90, 180, 90};
        centre = corner[o];
        lo = start[o];
        hi = lo + 90;
        break;
    }
    case Image::FillMethod::Radial180: {
        const Vector2 edge[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        // Each base angle points from the middle of its edge straight into the square, and the
        // range reaches 90 degrees to either side.
        const float base[4] = {90, 0, -90, 180};
        centre = edge[o];
        lo = base[o] - 90;
        hi = base[o] + 90;
        break;
    }
    default: {
        const float start[4] = {-90, 0, 90, 180};
        centre = {0.5f, 0.5f};
        lo = start[o];
        hi = lo + 360;
        break;
    }
    }
    float sweep = (hi - lo) * image.fillAmount();
    // Clockwise sweeps run from the counter-clockwise end of the range (360: from the origin).
    bool full = image.fillMethod == Image::FillMethod::Radial360;
    // For Radial180 at origin 0 the range is 0 to 180. Half filled clockwise, the sweep of 90
    // starts at 180 and runs down to 90.
    float a0 = image.fillClockwise ? (full ? lo : hi) : lo;
    float dir = image.fillClockwise ? -1.0f : 1.0f;
    // Room for the start, at most four corners and the end, so six entries at most.
    float angles[8];
    int n = 0;
    angles[n++] = a0;
    const Vector2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float cornerAt[4];
    int cornerCount = 0;
    for (const Vector2& k : corners) {
        Vector2 d = k - centre;
        // A corner that is itself the centre, as in Radial90, has no direction to measure.
        if (d.sqrMagnitude() < 1e-8f) continue;
        float rel = (std::atan2(d.y, d.x) * Mathf::Rad2Deg - a0) * dir;
        // Folds the angle into 0 to 360 along the sweep's direction; -90 becomes 270.
        rel = std::fmod(std::fmod(rel, 360.0f) + 360.0f, 360.0f);
        // Corners at either end of the sweep are left out, as they would only add triangles
        // without area.
        if (rel > 1e-4f && rel < sweep - 1e-4f) cornerAt[cornerCount++] = rel;
    }
    // The fan must visit corners in sweep order, or its triangles would overlap.
    for (int i = 1; i < cornerCount; ++i)
        for (int j = i; j > 0 && cornerAt[j - 1] > cornerAt[j]; --j)
            std::swap(cornerAt[j - 1], cornerAt[j]);
    for (int i = 0; i < cornerCount; ++i)
        angles[n++] = a0 + dir * cornerAt[i];
    angles[n++] = a0 + dir * sweep;
    // A half-filled Radial360 from origin 0, counter-clockwise, has angles -90, -45, 45 and 90:
    // three triangles that cover the right half.
    for (int i = 0; i + 1 < n; ++i) {
        Vector2 p[3] = {centre, exitPoint(centre, angles[i]), exitPoint(centre, angles[i + 1])};
        triangle(m, p, r, uv, color);
    }
}

void GlCanvasPass::addText(const Text& text) {
    RectTransform* rt = text.rectTransform();
    const Font* font = text.font();
    Color c = text.color();
    if (!rt || !font || c.a <= 0 || text.text().empty() || text.fontSize < 1) return;
    const float color[4] = {c.r, c.g, c.b, c.a};
    const Matrix4x4& m = rt->localToWorldMatrix();
    const View& v = views_.back();

    // Screen pixels per local unit where the text sits: glyphs are rasterised at that size.
    float pixelScale;
    // Under a camera the size depends on the projection, so one local unit along x is projected
    // and measured on screen. Without one, the length of the matrix's x axis gives the same
    // measure.
    if (v.camera) {
        Vector3 p = m.multiplyPoint3x4({0, 0, 0});
        Vector3 q = m.multiplyPoint3x4({1, 0, 0});
        pixelScale = Vector2::distance(v.camera->worldToScreenPoint(p).xy(),
                                       v.camera->worldToScreenPoint(q).xy());
    } else {
        pixelScale = Vector3(m.m[0], m.m[1], m.m[2]).magnitude();
    }
    pixelScale *= targetScale_;
    int size = text.fontSize;
    FontStyle style = text.fontStyle;
    // Font size 20 at a scale of 2 is rasterised at 40, and k = 0.5 brings the glyph's measures
    // back to local units. Beyond the limit of 512, k stretches the glyph instead.
    int raster =
        std::clamp(static_cast<int>(std::lround(static_cast<float>(size) * pixelScale)), 1, 512);
    float k = static_cast<float>(size) / static_cast<float>(raster);

    Rect r = rt->rect();
    std::string_view s = text.text();
    // A newline at the end counts as one more, empty line, which affects the vertical placement.
    int lines = 1 + static_cast<int>(std::count(s.begin(), s.end(), '\n'));
    float lineHeight = static_cast<float>(font->lineHeight(size, style)) * text.lineSpacing;
    float ascent = static_cast<float>(font->ascent(size, style));
    // The last line adds its descent instead of a full line height, so line spacing leaves no
    // extra gap below the text.
    float block = lineHeight * static_cast<float>(lines - 1) + ascent -
                  static_cast<float>(font->descent(size, style));
    // Alignment values run through three columns per row, top row first: 5 is row 1, column 2, the
    // middle right. Reordering the enum would move the text.
    int a = static_cast<int>(text.alignment);
    int column = a % 3, row = a / 3;
    float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + block * 0.5f : r.yMin() + block;
    GLuint atlasTexture = atlas_->texture();

    size_t lineStart = 0;
    for (int line = 0; line < lines; ++line) {
        size_t lineEnd = s.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = s.size();
        std::string_view ls = s.substr(lineStart, lineEnd - lineStart);
        // The advances summed here, as the font's own text width would (which allocates).
        float width = 0;
        // The width is summed before any glyph is placed, because centred and right-aligned lines
        // need it to find their start.
        for (size_t i = 0; i < ls.size();)
            width += static_cast<float>(font->advance(nextCodePoint(ls, i), size, style));
        float pen = column == 0   ? r.xMin()
                    : column == 1 ? r.center().x - width * 0.5f
                                  : r.xMax() - width;
        float baseline = top - ascent - lineHeight * static_cast<float>(line);
        for (size_t i = 0; i < ls.size();) {
            char32_t ch = nextCodePoint(ls, i);
            if (const auto* g = atlas_->get(*font, ch, raster, style)) {
                Rect quadRect{pen + static_cast<float>(g->left) * k,
                              baseline + static_cast<float>(g->top - g->height) * k,
                              static_cast<float>(g->width) * k, static_cast<float>(g->height) * k};
                Rect uv{g->u0, g->v0, g->u1 - g->u0, g->v1 - g->v0};
                quad(m, quadRect, uv, color, atlasTexture, GlyphMode);
            }
            // The pen moves by the advance at the font size, not the raster size, so it matches
            // the measured width at every resolution. It also moves when the atlas gives no glyph.
            pen += static_cast<float>(font->advance(ch, size, style));
        }
        lineStart = lineEnd + 1;
    }
}

void GlCanvasPass::draw(const GlSurfaceProgram& program, int targetWidth, int targetHeight) {
    if (batches_.empty()) return;
    stream_.upload();
    DrawState state;
    state.src = BlendFactor::SrcAlpha;
    state.dst = BlendFactor::OneMinusSrcAlpha;
    // Elements may be tested against the scene's depth but leave none of their own, so they cannot
    // hide each other and order alone decides.
    state.depthWrite = false;
    state.lit = false;
    program.use();
    program.applyState(state, false);
    program.setColor(Color::white());
    // Vertices already carry their world position and colour, so an identity matrix and white
    // leave them unchanged.
    setConstantInstance(Matrix4x4::identity(), Color::white());
    glActiveTexture(GL_TEXTURE0);
    int currentView = -1;
    for (const Batch& b : batches_) {
        if (b.count == 0) continue;
        // Batches of one canvas lie next to each other, so viewport, depth test and camera are set
        // once for each run of them.
        if (b.view != currentView) {
            currentView = b.view;
            const View& v = views_[static_cast<size_t>(b.view)];
            auto w = static_cast<float>(targetWidth), h = static_cast<float>(targetHeight);
            glViewport(static_cast<GLint>(v.viewport.x * w), static_cast<GLint>(v.viewport.y * h),
                       static_cast<GLsizei>(v.viewport.width * w),
                       static_cast<GLsizei>(v.viewport.height * h));
            v.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            program.setCamera(v.view, v.projection);
        }
        program.setTextureMode(b.mode);
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
    }
    // The texture mode and depth test are put back, since the values set above would carry over
    // into later drawing.
    program.setTextureMode(0);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

} // namespace vx::gl
