#pragma once

namespace vx {

// The output surface in pixels: the window on the desktop, a fixed size in headless runs.
struct Screen {
    int width = 1080;
    int height = 1920;
    float dpi = 160.0f;
};

} // namespace vx
