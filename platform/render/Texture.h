#pragma once

#include "platform/assets/Asset.h"
#include "platform/core/Color.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

enum class FilterMode { Point, Bilinear };
// What a read outside [0, size) does: wrap around or stick to the edge.
enum class TextureWrapMode { Repeat, Clamp };

// Anything a material can sample. The backend uploads a texture again whenever its version
// differs from the one it last uploaded.
class Texture : public Asset {
public:
    int width() const { return width_; }
    int height() const { return height_; }
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    uint64_t version() const { return version_; }

protected:
    Texture(std::string kind, int width, int height)
        : Asset(std::move(kind)), width_(width), height_(height) {}
    void bumpVersion() { ++version_; }
    int width_;
    int height_;

private:
    uint64_t version_ = 0;
};

// A block of pixels, x in [x0, x1) and y in [y0, y1); empty when it holds no pixel.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    int64_t area() const { return empty() ? 0 : int64_t(x1 - x0) * (y1 - y0); }
    // The smallest block holding both.
    PixelRect united(const PixelRect& o) const;
    bool operator==(const PixelRect&) const = default;
};

// A 2D grid of RGBA8 pixels. Pixel (0, 0) is the bottom-left one; index y * width + x.
// Reads and writes need the texture to be readable; they are refused with a log line
// otherwise. Changes reach the backend at apply().
class Texture2D final : public Texture {
public:
    // Every pixel transparent black.
    Texture2D(int width, int height);

    // Decodes a PNG (or any other image the decoder knows) into a readable texture; null, with
    // the reason in error, for bytes that are no image.
    static std::unique_ptr<Texture2D> decode(std::string_view bytes, std::string* error = nullptr);

    bool isReadable() const { return readable_; }

    // Coordinates outside the texture follow the wrap mode.
    Color getPixel(int x, int y) const;
    Color32 getPixel32(int x, int y) const;
    // u, v in [0, 1] over the whole texture, interpolated between the four nearest pixels.
    Color getPixelBilinear(float u, float v) const;
    std::vector<Color> getPixels() const;
    std::vector<Color32> getPixels32() const;
    // The backend's view of the pixels; it needs them even when scripts may not read them.
    const std::vector<Color32>& pixelData() const { return pixels_; }

    // A pixel outside the texture is left alone: writes never leave the grid.
    void setPixel(int x, int y, Color c);
    void setPixel32(int x, int y, Color32 c);
    // Refused (false, logged) unless the list has exactly width * height entries.
    bool setPixels(const std::vector<Color>& colors);
    bool setPixels32(const std::vector<Color32>& colors);
    // Fills the whole texture.
    void fill(Color32 c);

    // Hands the changes to the backend; with makeNoLongerReadable scripts lose pixel access.
    void apply(bool makeNoLongerReadable = false);
    // Changes the size; every pixel transparent black again. False for a non-positive size.
    bool reinitialize(int width, int height);

    // The pixels a backend holding version `since` must upload again to hold version(): only
    // what the applies after it wrote, or the whole texture when `since` is too old to tell.
    PixelRect changedSince(uint64_t since) const;

private:
    bool checkReadable(const char* what) const;
    int wrap(int v, int size) const;
    void touchAll() { pending_ = {0, 0, width_, height_}; }

    std::vector<Color32> pixels_;
    bool readable_ = true;
    // Written since the last apply.
    PixelRect pending_;
    // What each of the last few applies wrote, by version modulo the count.
    static constexpr uint64_t History = 8;
    std::array<PixelRect, History> applied_{};
};

} // namespace vx
