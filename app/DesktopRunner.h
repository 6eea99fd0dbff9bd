#pragma once

#include "app/RunOptions.h"

namespace vx::app {

// Whether SDL can show a window to a person here (an X or Wayland display, not only SDL's
// offscreen driver).
bool hasDisplay();

// Plays the game in a resizable portrait window on the real clock: the mouse or a finger is
// the pointer, the keyboard drives the axes and Fire1, the screen the UI sees follows the
// window's drawable size. Runs until the window closes or Escape, or for options.seconds of
// game time when set. Returns the exit status: 0 after a clean quit, 1 when the window or the
// game cannot start.
int runDesktop(const RunOptions& options);

} // namespace vx::app
