#pragma once

// The static utility class of the game framework. Its operations are grouped by share; each
// share is implemented in its own source file, next to the subsystem it serves:
//   delayed calls and timers ........ tween/UtilsDelay.cpp
//   tween shortcuts ................. tween/UtilsTween.cpp
//   floating tips ................... ui/UtilsTips.cpp
//   audio and haptics ............... ui/UtilsAudio.cpp
//   reward fly effects .............. ui/UtilsReward.cpp
//   pointer and hierarchy ........... util/UtilsPointer.cpp
//   geometry, colour, rendering ..... util/UtilsGeometry.cpp
//   random, time, file, platform .... util/UtilsPlatform.cpp
//   canvas and screen ............... util/UtilsCanvas.cpp
//   components, queries, diagnostics  util/UtilsComponents.cpp
// Each share declares its members in its own section below; add to your section only.

#include "platform/core/Color.h"
#include "platform/core/Engine.h"
#include "platform/core/Geometry.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector.h"

#include <functional>
#include <string>
#include <vector>

namespace vx {

class Actions;

class Utils {
public:
    Utils() = delete;

    // ---- delayed calls and timers ----

    // ---- tween shortcuts ----

    // ---- floating tips ----

    // ---- audio and haptics ----

    // ---- reward fly effects ----

    // ---- pointer and hierarchy ----

    // ---- geometry, colour, rendering ----

    // ---- random, time, file, platform ----

    // ---- canvas and screen ----

    // ---- components, queries, diagnostics ----
};

} // namespace vx
