#include "platform/fluid/FluidThreadPool.h"

#include <algorithm>

namespace vx {

namespace {
// A ticket packs the job's generation, its task count and the next task to hand out.
constexpr int FieldBits = 20;
constexpr uint64_t FieldMask = (uint64_t(1) << FieldBits) - 1;
constexpr uint64_t GenerationMask = (uint64_t(1) << (64 - 2 * FieldBits)) - 1;

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
} // namespace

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

bool FluidThreadPool::claim(uint32_t generation, int& task) {
    uint64_t t = ticket_.load(std::memory_order_acquire);
    for (;;) {
        if ((t >> (2 * FieldBits)) != (generation & GenerationMask)) return false;
        const uint64_t next = t & FieldMask, count = (t >> FieldBits) & FieldMask;
        if (next >= count) return false;
        if (ticket_.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
            task = static_cast<int>(next);
            return true;
        }
    }
}

void FluidThreadPool::drain(uint32_t generation) {
    int task;
    while (claim(generation, task)) {
        (*job_)(task);
        done_.fetch_add(1, std::memory_order_release);
    }
}

void FluidThreadPool::run(int count, const std::function<void(int)>& fn) {
    if (count <= 0) return;
    // Too little work to pay for waking the workers (or more tasks than a ticket counts).
    if (workers_.empty() || count < 2 * threadCount() || uint64_t(count) > FieldMask) {
        for (int i = 0; i < count; ++i)
            fn(i);
        return;
    }
    job_ = &fn;
    done_.store(0, std::memory_order_relaxed);
    const uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
    ticket_.store(((generation & GenerationMask) << (2 * FieldBits)) |
                      (uint64_t(count) << FieldBits),
                  std::memory_order_release);
    generation_.store(generation, std::memory_order_release);
    generation_.notify_all();
    drain(generation);
    // Only the tasks are waited for: a worker that wakes after they were all taken finds
    // nothing to claim, so a descheduled one does not hold up the pass.
    for (int spin = 0; done_.load(std::memory_order_acquire) != count; ++spin) {
        if (spin < 4096)
            pause();
        else
            std::this_thread::yield();
    }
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
            pause();
        }
        if (now == seen) {
            generation_.wait(seen, std::memory_order_acquire);
            now = generation_.load(std::memory_order_acquire);
        }
        seen = now;
        if (stop_.load()) return;
        drain(now);
    }
}

} // namespace vx
