#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::gl {

// PNG files of RGBA pictures, rows from the top down.
class PngFile {
public:
    PngFile() = delete;
    // False with the reason in error (a size that does not match the pixels, a file that cannot
    // be written).
    static bool write(const std::string& path, int width, int height,
                      const std::vector<uint8_t>& rgba, std::string& error);
};

} // namespace vx::gl
