/*
 * Holds a texture's pixels in memory, decodes images into them and tracks which block each apply
 * changed, so that a backend can upload only that part. Writes grow a pending block; apply raises
 * the version and files the block in a ring of recent versions; changedSince joins the blocks
 * filed after the version a backend holds. Until apply runs, a write leaves the version as it was.
 */
#include "platform/render/Texture.h"

#include "platform/core/Log.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vx {

namespace {
std::string label(const Asset& a) {
    return a.path().empty() ? (a.name().empty() ? std::string("(unnamed)") : a.name()) : a.path();
}

bool validSize(int w, int h) {
    // One factor is widened to 64 bits first, so 65536 x 65536 is refused instead of overflowing
    // an int.
    return w > 0 && h > 0 && static_cast<int64_t>(w) * h <= std::numeric_limits<int32_t>::max();
}
} // namespace

PixelRect PixelRect::united(const PixelRect& o) const {
    // An empty block must not take part: a default one at (0, 0) would stretch the result to the
    // origin.
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

Texture2D::Texture2D(int width, int height) : Texture("texture", 0, 0) {
    if (!reinitialize(width, height))
        Log::error("texture: size " + std::to_string(width) + " x " + std::to_string(height) +
                   " is not a size; made an empty texture");
}

std::unique_ptr<Texture2D> Texture2D::decode(std::string_view bytes, std::string* error) {
    int w = 0, h = 0, channels = 0;
    // The decoder takes the length as an int, so a longer buffer would not survive the cast below.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        if (error) *error = "image too large";
        return nullptr;
    }
    // The final 4 asks for four channels whatever the file holds, which lets the copy below step
    // four bytes per pixel.
    unsigned char* data =
        stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "not an image";
        return nullptr;
    }
    auto tex = std::make_unique<Texture2D>(w, h);
    // Image files store the top row first; textures keep the bottom row first.
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = data + static_cast<size_t>(h - 1 - y) * w * 4;
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = row + x * 4;
            tex->pixels_[static_cast<size_t>(y) * w + x] = {p[0], p[1], p[2], p[3]};
        }
    }
    stbi_image_free(data);
    // The constructor marked the whole texture as pending, so a decoded image starts at version 1
    // with all of it filed as changed.
    tex->apply();
    return tex;
}

bool Texture2D::checkReadable(const char* what) const {
    if (readable_) return true;
    Log::error("texture '" + label(*this) + "' is not readable: " + what + " refused");
    return false;
}

int Texture2D::wrap(int v, int size) const {
    if (wrapMode == TextureWrapMode::Clamp) return std::clamp(v, 0, size - 1);
    // The remainder keeps the sign of v: with size 4, -1 gives -1, which is then shifted to 3.
    int m = v % size;
    return m < 0 ? m + size : m;
}

Color32 Texture2D::getPixel32(int x, int y) const {
    // An empty texture has size 0, which wrap can neither divide by nor clamp to.
    if (!checkReadable("reading a pixel") || pixels_.empty()) return {0, 0, 0, 255};
    x = wrap(x, width_);
    y = wrap(y, height_);
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

Color Texture2D::getPixel(int x, int y) const {
    return getPixel32(x, y).toColor();
}

Color Texture2D::getPixelBilinear(float u, float v) const {
    if (!checkReadable("reading a pixel") || pixels_.empty()) return Color::black();
    // Pixel centres sit at half-integer positions.
    float fx = u * width_ - 0.5f, fy = v * height_ - 0.5f;
    // With width 4, u = 0.5 gives fx = 1.5, so columns 1 and 2 mix equally. At u = 0, fx is -0.5
    // and floor gives column -1 with weight 0.5, where truncation would give column 0 and a
    // negative weight.
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    auto at = [&](int x, int y) {
        return pixels_[static_cast<size_t>(wrap(y, height_)) * width_ + wrap(x, width_)].toColor();
    };
    Color bottom = Color::lerpUnclamped(at(x0, y0), at(x0 + 1, y0), tx);
    Color top = Color::lerpUnclamped(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx);
    return Color::lerpUnclamped(bottom, top, ty);
}

std::vector<Color> Texture2D::getPixels() const {
    std::vector<Color> out;
    if (!checkReadable("reading the pixels")) return out;
    out.reserve(pixels_.size());
    for (Color32 p : pixels_)
        out.push_back(p.toColor());
    return out;
}

std::vector<Color32> Texture2D::getPixels32() const {
    if (!checkReadable("reading the pixels")) return {};
    return pixels_;
}

void Texture2D::setPixel32(int x, int y, Color32 c) {
    if (!checkReadable("writing a pixel")) return;
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
    // Only one bounding block is kept, so writing two opposite corners marks the whole texture.
    pending_ = pending_.united({x, y, x + 1, y + 1});
}

void Texture2D::setPixel(int x, int y, Color c) {
    setPixel32(x, y, Color32::from(c));
}

bool Texture2D::setPixels(const std::vector<Color>& colors) {
    if (!checkReadable("writing the pixels")) return false;
    if (colors.size() != pixels_.size()) {
        Log::error("texture '" + label(*this) + "': " + std::to_string(colors.size()) +
                   " colours for " + std::to_string(pixels_.size()) + " pixels; nothing written");
        return false;
    }
    for (size_t i = 0; i < colors.size(); ++i)
        pixels_[i] = Color32::from(colors[i]);
    touchAll();
    return true;
}

bool Texture2D::setPixels32(const std::vector<Color32>& colors) {
    if (!checkReadable("writing the pixels")) return false;
    if (colors.size() != pixels_.size()) {
        Log::error("texture '" + label(*this) + "': " + std::to_string(colors.size()) +
                   " colours for " + std::to_string(pixels_.size()) + " pixels; nothing written");
        return false;
    }
    pixels_ = colors;
    touchAll();
    return true;
}

void Texture2D::fill(Color32 c) {
    if (!checkReadable("filling")) return;
    std::fill(pixels_.begin(), pixels_.end(), c);
    touchAll();
}

void Texture2D::apply(bool makeNoLongerReadable) {
    bumpVersion();
    // The version must rise first, because the block is filed under the new number. An apply
    // without changes files an empty block, which also replaces the entry from eight versions
    // earlier.
    applied_[version() % History] = pending_;
    pending_ = {};
    if (makeNoLongerReadable) readable_ = false;
}

PixelRect Texture2D::changedSince(uint64_t since) const {
    const uint64_t now = version();
    if (since >= now) return {};
    // At version 10 the ring holds the blocks of versions 3 to 10: a backend at 2 can still be
    // answered exactly, one at 1 gets the whole texture.
    if (now - since > History) return {0, 0, width_, height_};
    PixelRect r;
    for (uint64_t v = since + 1; v <= now; ++v)
        r = r.united(applied_[v % History]);
    return r;
}

// A refused size leaves the old pixels as they were. An accepted one makes the texture readable
// again, but the version rises only at the next apply.
bool Texture2D::reinitialize(int width, int height) {
    if (!validSize(width, height)) return false;
    width_ = width;
    height_ = height;
    readable_ = true;
    pixels_.assign(static_cast<size_t>(width) * height, Color32{0, 0, 0, 0});
    touchAll();
    return true;
}

} // namespace vx
