#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Matrix4x4.h"
#include "platform/render/gl/GlStream.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace vx {
class Camera;
class Canvas;
class Image;
class Text;
class Transform;
struct Screen;
} // namespace vx

namespace vx::gl {

class GlGlyphAtlas;
class GlSurfaceProgram;
class GlTextureCache;

// Every canvas after the world: camera and world canvases first, then the overlays, each kind
// by sorting order; within a canvas its images and texts in hierarchy order. Quads that share
// a texture and a view go out in one draw.
class GlCanvasPass {
public:
    // The canvases to draw (enabled, of active objects, under no other), to be filled in
    // hierarchy order before sortCanvases().
    std::vector<Canvas*>& canvases() { return canvases_; }
    void sortCanvases();
    // targetWidth / targetHeight: the pixels the frame is drawn into (texts are rasterised at
    // the size they take there).
    void build(const Screen& screen, int targetWidth, int targetHeight, GlTextureCache& textures,
               GlGlyphAtlas& atlas);
    // Uploads what build made and draws it.
    void draw(const GlSurfaceProgram& program, int targetWidth, int targetHeight);
    int quadCount() const { return quads_; }
    int batchCount() const { return static_cast<int>(batches_.size()); }

    // Code point at i in UTF-8 text, moving i past it; U+FFFD for each byte of a malformed
    // sequence.
    static char32_t nextCodePoint(std::string_view text, size_t& i);

private:
    struct View {
        Matrix4x4 view, projection;
        // The part of the target drawn into, as fractions.
        Rect viewport{0, 0, 1, 1};
        bool depthTest = false;
        // Engine-screen pixels per world unit near the canvas, for text rasterising.
        float pixelScale = 1;
        const Camera* camera = nullptr;
    };
    struct Batch {
        GLuint texture;
        int mode;
        int first, count;
        int view;
    };
    void buildCanvas(Canvas& canvas, const Screen& screen, float targetScale);
    void visit(Transform& t);
    void addImage(const Image& image);
    void addText(const Text& text);
    void quad(const Matrix4x4& m, Rect r, Rect uv, const float color[4], GLuint texture, int mode);
    void triangle(const Matrix4x4& m, const Vector2 p[3], Rect r, Rect uv, const float color[4]);
    void open(GLuint texture, int mode);
    void radial(const Image& image, const Matrix4x4& m, Rect r, Rect uv, const float color[4]);

    std::vector<Canvas*> canvases_;
    std::vector<View> views_;
    std::vector<Batch> batches_;
    GlStream stream_;
    int quads_ = 0;
    // While building.
    GlTextureCache* textures_ = nullptr;
    GlGlyphAtlas* atlas_ = nullptr;
    float targetScale_ = 1;
};

} // namespace vx::gl
