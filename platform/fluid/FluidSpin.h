#pragma once

#include <thread>

namespace vx::fluid_spin {

// A hint to the core that this thread is waiting on another: on x86 it frees the core's
// resources for a sibling and saves power while spinning.
inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins up to `spins` times on ready(), then yields between tries: the thread waited for may
// need this core.
template <class Ready> void until(Ready&& ready, int spins) {
    for (int spin = 0; !ready(); ++spin) {
        if (spin < spins)
            pause();
        else
            std::this_thread::yield();
    }
}

} // namespace vx::fluid_spin
