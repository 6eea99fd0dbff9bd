#include "platform/fluid/FluidThreadPool.h"

#include <algorithm>

namespace vx {

FluidThreadPool::FluidThreadPool(int threads) {
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i < threads; ++i)
        workers_.emplace_back([this] { workerLoop(); });
}

FluidThreadPool::~FluidThreadPool() {
    stop_.store(true);
    generation_.fetch_add(1);
    generation_.notify_all();
    for (auto& t : workers_)
        t.join();
}

void FluidThreadPool::drain() {
    for (;;) {
        int task = next_.fetch_add(1, std::memory_order_relaxed);
        if (task >= jobCount_) break;
        (*job_)(task);
    }
}

void FluidThreadPool::run(int count, const std::function<void(int)>& fn) {
    if (count <= 0) return;
    // Too little work to pay for waking the workers.
    if (workers_.empty() || count < 2 * threadCount()) {
        for (int i = 0; i < count; ++i)
            fn(i);
        return;
    }
    job_ = &fn;
    jobCount_ = count;
    next_.store(0, std::memory_order_relaxed);
    busy_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    drain();
    // Workers finish their last task; spin briefly, as passes are short.
    while (busy_.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
    job_ = nullptr;
}

void FluidThreadPool::workerLoop() {
    // Generation 0 is the one at construction: a worker that starts late still sees every
    // later job, and the stop request.
    uint32_t seen = 0;
    for (;;) {
        // Spin a little before sleeping: the next pass usually follows within microseconds.
        uint32_t now = seen;
        for (int spin = 0; spin < 20000; ++spin) {
            now = generation_.load(std::memory_order_acquire);
            if (now != seen) break;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (now == seen) {
            generation_.wait(seen, std::memory_order_acquire);
            now = generation_.load(std::memory_order_acquire);
        }
        seen = now;
        if (stop_.load()) return;
        drain();
        busy_.fetch_sub(1, std::memory_order_acq_rel);
    }
}

} // namespace vx
