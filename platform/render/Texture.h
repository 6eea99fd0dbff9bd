#pragma once

#include "platform/assets/Asset.h"
#include "platform/core/Color.h"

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

private:
    bool checkReadable(const char* what) const;
    int wrap(int v, int size) const;

    std::vector<Color32> pixels_;
    bool readable_ = true;
};

} // namespace vx
