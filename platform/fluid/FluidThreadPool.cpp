#include "platform/fluid/FluidThreadPool.h"

#include "platform/fluid/FluidSpin.h"

#include <algorithm>

#if defined(__linux__)
#include <sched.h>
#endif

namespace vx {

namespace {
// A share packs the job's generation, the next task to hand out and the end of the share.
constexpr int FieldBits = 20;
constexpr uint64_t FieldMask = (uint64_t(1) << FieldBits) - 1;
constexpr uint64_t GenerationMask = (uint64_t(1) << (64 - 2 * FieldBits)) - 1;
// Fewer tasks than this run on the calling thread: callers size their tasks, and a job split
// into this few is too small to pay for waking the workers.
constexpr int MinTasks = 4;

inline uint64_t pack(uint32_t generation, uint64_t next, uint64_t end) {
    return (uint64_t(generation & GenerationMask) << (2 * FieldBits)) | (next << FieldBits) | end;
}
} // namespace

FluidThreadPool::FluidThreadPool(int threads) {
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    shares_ = std::make_unique<Share[]>(static_cast<size_t>(threads));
    for (int i = 1; i < threads; ++i)
        workers_.emplace_back([this, i] { workerLoop(i); });
}

FluidThreadPool::~FluidThreadPool() {
    stop_.store(true);
    generation_.fetch_add(1);
    generation_.notify_all();
    for (auto& t : workers_)
        t.join();
}

int FluidThreadPool::usableCores() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

size_t FluidThreadPool::memoryBytes() const {
    return sizeof(*this) + threadCount() * sizeof(Share) +
           workers_.capacity() * sizeof(std::thread);
}

bool FluidThreadPool::claim(int owner, uint32_t generation, bool fromBack, int& task) {
    std::atomic<uint64_t>& word = shares_[owner].word;
    uint64_t w = word.load(std::memory_order_acquire);
    for (;;) {
        if ((w >> (2 * FieldBits)) != (generation & GenerationMask)) return false;
        const uint64_t next = (w >> FieldBits) & FieldMask, end = w & FieldMask;
        if (next >= end) return false;
        const uint64_t taken =
            fromBack ? pack(generation, next, end - 1) : pack(generation, next + 1, end);
        if (word.compare_exchange_weak(w, taken, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
            task = static_cast<int>(fromBack ? end - 1 : next);
            return true;
        }
    }
}

void FluidThreadPool::runOwn(int self, uint32_t generation) {
    // Each thread counts the tasks it finished in its own line, and the own share's tasks
    // together: no line that every thread writes.
    Share& mine = shares_[self];
    int task, count = 0;
    while (claim(self, generation, false, task)) {
        (*job_)(task);
        ++count;
    }
    if (count > 0)
        mine.finished.store(mine.finished.load(std::memory_order_relaxed) + count,
                            std::memory_order_release);
}

void FluidThreadPool::steal(int self, uint32_t generation) {
    Share& mine = shares_[self];
    // The nearest shares first: their ends border this thread's own data.
    const int threads = threadCount();
    int task;
    for (int d = 1; d < threads; ++d)
        for (int victim : {self - d, self + d}) {
            if (victim < 0 || victim >= threads) continue;
            while (claim(victim, generation, true, task)) {
                (*job_)(task);
                mine.finished.store(mine.finished.load(std::memory_order_relaxed) + 1,
                                    std::memory_order_release);
            }
        }
}

void FluidThreadPool::run(int count, const std::function<void(int)>& fn) {
    if (count <= 0) return;
    // Too little work to pay for waking the workers (or more tasks than a share counts).
    if (workers_.empty() || count < MinTasks || uint64_t(count) > FieldMask) {
        for (int i = 0; i < count; ++i)
            fn(i);
        return;
    }
    dispatch(count, fn);
}

void FluidThreadPool::runEach(int count, const std::function<void(int)>& fn) {
    if (count <= 0) return;
    if (workers_.empty() || count == 1 || uint64_t(count) > FieldMask) {
        for (int i = 0; i < count; ++i)
            fn(i);
        return;
    }
    dispatch(count, fn);
}

void FluidThreadPool::runTeam(int size, const std::function<void(int)>& fn) {
    size = std::min(size, threadCount());
    if (size <= 0) return;
    if (size == 1) {
        fn(0);
        return;
    }
    dispatch(size, fn, true);
}

void FluidThreadPool::dispatch(int count, const std::function<void(int)>& fn, bool team) {
    const int threads = threadCount();
    job_ = &fn;
    team_ = team;
    target_ += static_cast<uint64_t>(count);
    const uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
    for (int t = 0; t < threads; ++t) {
        const uint64_t begin = team ? std::min(t, count) : int64_t(count) * t / threads;
        const uint64_t end = team ? std::min(t + 1, count) : int64_t(count) * (t + 1) / threads;
        shares_[t].word.store(pack(generation, begin, end), std::memory_order_release);
    }
    generation_.store(generation, std::memory_order_release);
    generation_.notify_all();
    runOwn(0, generation);
    // One pass over the other shares leaves no task unclaimed (shares only shrink), so a
    // worker that never woke holds up nothing; probing them again would only pull their
    // lines away from the owners while they claim.
    if (!team) steal(0, generation);
    auto finished = [&] {
        uint64_t sum = 0;
        for (int t = 0; t < threads; ++t)
            sum += shares_[t].finished.load(std::memory_order_acquire);
        return sum;
    };
    fluid_spin::until([&] { return finished() == target_; }, 4096);
    job_ = nullptr;
}

void FluidThreadPool::workerLoop(int self) {
    // Generation 0 is the one at construction: a worker that starts late still sees every
    // later job, and the stop request.
    uint32_t seen = 0;
    for (;;) {
        // Spin a little before sleeping: the next pass usually follows within microseconds.
        uint32_t now = seen;
        for (int spin = 0; spin < 20000; ++spin) {
            now = generation_.load(std::memory_order_acquire);
            if (now != seen) break;
            fluid_spin::pause();
        }
        if (now == seen) {
            generation_.wait(seen, std::memory_order_acquire);
            now = generation_.load(std::memory_order_acquire);
        }
        seen = now;
        if (stop_.load()) return;
        runOwn(self, now);
        if (!team_) steal(self, now);
    }
}

} // namespace vx
