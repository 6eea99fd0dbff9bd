#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace vx {

// A small fixed pool for the fluid step. run() hands out task numbers 0..count-1 to the calling
// thread and the workers; what a task computes must not depend on which thread runs it.
class FluidThreadPool {
public:
    // threads counts the calling thread; 0 means one per core.
    explicit FluidThreadPool(int threads);
    ~FluidThreadPool();
    FluidThreadPool(const FluidThreadPool&) = delete;
    FluidThreadPool& operator=(const FluidThreadPool&) = delete;

    int threadCount() const { return static_cast<int>(workers_.size()) + 1; }
    // Calls fn(task) for every task and returns when all have finished; with fewer than two
    // tasks per thread the calling thread runs them alone.
    void run(int count, const std::function<void(int)>& fn);
    // The pool and its worker handles (the workers' stacks are mapped, not taken from the heap).
    size_t memoryBytes() const { return sizeof(*this) + workers_.capacity() * sizeof(std::thread); }

private:
    void workerLoop();
    // Takes the next task of the given job, if it is still running and has one left.
    bool claim(uint32_t generation, int& task);
    void drain(uint32_t generation);

    std::vector<std::thread> workers_;
    const std::function<void(int)>* job_ = nullptr;
    std::atomic<uint64_t> ticket_{0};
    std::atomic<int> done_{0};
    std::atomic<uint32_t> generation_{0};
    std::atomic<bool> stop_{false};
};

} // namespace vx
