#pragma once

#include "app/RunOptions.h"

namespace vx::app {

// Runs the game on the virtual clock: the script's actions at their simulated times, the
// autoplay player when asked, snapshots to the dump file, a progress line on stderr. Returns
// the process exit status: 0 on success, 2 on bad arguments or an unreadable script.
int runHeadless(const RunOptions& options);

} // namespace vx::app
