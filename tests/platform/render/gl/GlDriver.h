#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

namespace vx::test {

// The GL driver keeps memory per display connection until its libraries are unloaded (with the
// last window), which the leak checker of sanitizer builds would take for the program's leaks.
// Keeping them mapped keeps that memory reachable, as it is while the game runs.
inline void keepGlDriverMapped() {
#if defined(__SANITIZE_ADDRESS__)
    for (const char* lib :
         {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libEGL_mesa.so.0"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);
#endif
}

} // namespace vx::test
