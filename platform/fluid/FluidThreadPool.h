#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vx {

// A small fixed pool for the fluid step. run() hands out task numbers 0..count-1 to the calling
// thread and the workers; what a task computes must not depend on which thread runs it.
//
// Each thread starts on its own contiguous share of the tasks, the same share of every job:
// the passes of a step split the same sorted particles and the same grid rows alike, so a
// thread finds most of what it reads in its own cache instead of another core's. A thread
// that runs out takes the last tasks of another's share.
class FluidThreadPool {
public:
    // threads counts the calling thread; 0 means one per core.
    explicit FluidThreadPool(int threads);
    ~FluidThreadPool();
    FluidThreadPool(const FluidThreadPool&) = delete;
    FluidThreadPool& operator=(const FluidThreadPool&) = delete;

    int threadCount() const { return static_cast<int>(workers_.size()) + 1; }
    // The cores this process may run on now (its affinity where the system tells it): a team
    // larger than that waits on members that have no core.
    static int usableCores();
    // Calls fn(task) for every task and returns when all have finished; the calling thread
    // runs a job of fewer than four tasks alone.
    void run(int count, const std::function<void(int)>& fn);
    // As run(), but hands out even two or three tasks: for a few long ones.
    void runEach(int count, const std::function<void(int)>& fn);
    // Calls fn(member) for members 0..size-1 (at most threadCount()), each on a thread of its
    // own and all at once, the calling thread being member 0: for work whose members wait
    // for each other, which a thread that took two members' tasks would never finish.
    void runTeam(int size, const std::function<void(int)>& fn);
    // The pool, its shares and its worker handles (the workers' stacks are mapped, not taken
    // from the heap).
    size_t memoryBytes() const;

private:
    // One thread's share of the current job: its generation, next task and end, in one word
    // so that the owner's claims from the front and the others' from the back never overlap.
    struct alignas(128) Share {
        std::atomic<uint64_t> word{0};
        // Tasks this thread has finished since the pool started, in a line of its own.
        alignas(64) std::atomic<uint64_t> finished{0};
    };

    void dispatch(int count, const std::function<void(int)>& fn, bool team = false);
    void workerLoop(int self);
    bool claim(int owner, uint32_t generation, bool fromBack, int& task);
    // The own share's tasks; then, in one pass, the others' last ones.
    void runOwn(int self, uint32_t generation);
    void steal(int self, uint32_t generation);

    std::vector<std::thread> workers_;
    std::unique_ptr<Share[]> shares_;
    const std::function<void(int)>* job_ = nullptr;
    // The current job gives each thread at most its own task and nothing to take.
    bool team_ = false;
    // Tasks handed out since the pool started: the sum of the threads' finished counts once
    // the current job is done.
    uint64_t target_ = 0;
    alignas(128) std::atomic<uint32_t> generation_{0};
    std::atomic<bool> stop_{false};
};

} // namespace vx
