#pragma once

#include "platform/core/Matrix4x4.h"
#include "platform/render/gl/GlFramebuffer.h"
#include "platform/render/gl/GlProgram.h"
#include "platform/render/gl/GlStream.h"

#include <string>

namespace vx {
class Camera;
}

namespace vx::gl {

// Honey as a liquid: the particles of every particle renderer bound to a camera's fluid
// renderer are added as soft discs (one point each), each in its colour, into a half-size buffer
// with a margin round it for drops partly off screen; the summed
// field is then cut at a threshold and shaded over what the camera drew, so neighbouring drops
// merge into one smooth surface whose colour is the local mean of theirs.
class GlFluidPass {
public:
    // The field's value at which the surface lies; a lone drop's peak is 1.
    static constexpr float Threshold = 0.5f;

    GlFluidPass() = default;
    ~GlFluidPass();
    GlFluidPass(const GlFluidPass&) = delete;
    GlFluidPass& operator=(const GlFluidPass&) = delete;

    bool build(std::string& error);
    // The camera's particles as vertices (CPU only); their count.
    int prepare(const Camera& camera);
    // What prepare gathered, as the field for a viewport of width x height; binds `target`
    // again after. Drawn before the camera's own clear and meshes (it reads nothing of them), so
    // the driver need not cut the frame's drawing in two. False when there is nothing to draw.
    bool drawField(const Camera& camera, int width, int height, GLuint target);
    // The field's liquid over the viewport (x, y, width, height) of the bound framebuffer. Only
    // the part of it where drops lie is sent: the driver bins and shades nothing else.
    void drawLiquid(int x, int y, int width, int height);

private:
    // Where the liquid can show in a viewport of width x height: liquidX_ and the rest.
    void liquidRect(const Matrix4x4& viewProjection, int width, int height);

    GlProgram splat_, liquid_;
    // Field pixels round the viewport's share: at least one step, grown in steps with the
    // widest drop; drops wider than the largest margin lose what lies past it off screen.
    static constexpr int MarginStep = 16, MaxMargin = 128;

    GLint splatView_ = -1, splatProjection_ = -1, splatInner_ = -1, splatHalfHeight_ = -1;
    GLint liquidField_ = -1, liquidTexel_ = -1, liquidThreshold_ = -1;
    GLint liquidOrigin_ = -1, liquidSpan_ = -1;
    // Of what prepare gathered: the largest radius (world units), the nearest depth, and the
    // box round every drop's ball (world space).
    float largestRadius_ = 0, nearestDepth_ = 0;
    Vector3 boxMin_, boxMax_;
    // Of the field last drawn; the liquid's rectangle in viewport pixels.
    int margin_ = 0, innerWidth_ = 0, innerHeight_ = 0;
    int liquidX_ = 0, liquidY_ = 0, liquidWidth_ = 0, liquidHeight_ = 0;
    bool ready_ = false;
    GlStream stream_;
    GlFramebuffer field_{GL_RGBA16F, false};
    GLuint emptyVao_ = 0;
};

} // namespace vx::gl
