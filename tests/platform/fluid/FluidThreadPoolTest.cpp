#include "platform/fluid/FluidThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace vx;

// Many short jobs back to back, as the grid solve issues them: every task of every job runs
// exactly once and has finished when run() returns, whatever the sizes and however late a
// worker wakes (a worker left behind must not take a task of the next job).
TEST(FluidThreadPool, EveryTaskOnceAndDoneOnReturn) {
    for (int threads : {1, 2, 3, 8}) {
        FluidThreadPool pool(threads);
        constexpr int MaxCount = 316;
        std::vector<std::atomic<int>> hits(MaxCount + 1);
        for (int job = 0; job < 3000; ++job) {
            const int count = job % 7 == 0 ? 1 + job % 5 : 16 + (job * 37) % 300;
            for (auto& h : hits)
                h.store(0, std::memory_order_relaxed);
            pool.run(count, [&](int task) {
                // Uneven tasks, so workers finish out of step.
                volatile int spin = task % 13 == 0 ? 2000 : 0;
                while (spin > 0)
                    spin = spin - 1;
                hits[task].fetch_add(1, std::memory_order_relaxed);
            });
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(hits[i].load(std::memory_order_relaxed), 1)
                    << "threads " << threads << " job " << job << " task " << i;
            ASSERT_EQ(hits[count].load(std::memory_order_relaxed), 0);
        }
    }
}
