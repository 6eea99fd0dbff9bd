#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <cstdlib>
#include <dlfcn.h>
#endif

namespace vx::test {

// The GL driver keeps memory per display connection until its libraries are unloaded (with the
// last window), which the leak checker of sanitizer builds would take for the program's leaks.
// Keeping them mapped keeps that memory reachable, as it is while the game runs.
// The software rasteriser's worker threads can be caught mid-exit by the leak checker's
// stop-the-world pass at program end, which then crashes the checker (seen under parallel test
// load); drawing on the calling thread leaves it nothing to stop.
inline void keepGlDriverMapped() {
#if defined(__SANITIZE_ADDRESS__)
    setenv("LP_NUM_THREADS", "0", 0);
    for (const char* lib :
         {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libEGL_mesa.so.0"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);
#endif
}

} // namespace vx::test
