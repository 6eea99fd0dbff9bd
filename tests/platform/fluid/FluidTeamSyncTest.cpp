#include "platform/fluid/FluidTeamSync.h"
#include "platform/fluid/FluidThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace vx;

namespace {

// Teams of every size up to the pool's, one after another on the same waits, as the grid solve
// uses them: after each barrier every member sees what all wrote before it, and a member
// waiting for a neighbour's step sees that neighbour's writes of that step. A member that ran
// a step early, or a wait that let one through, shows as a stale value.
TEST(FluidTeamSync, BarriersAndNeighbourWaitsOrderTheMembersWrites) {
    constexpr int Threads = 6;
    FluidThreadPool pool(Threads);
    FluidTeamSync sync(Threads);
    std::vector<std::atomic<int>> value(Threads);
    std::atomic<int> stale{0};
    for (int round = 0; round < 40; ++round) {
        const int size = 1 + round % Threads;
        const uint64_t first = sync.nextStep;
        constexpr int Rounds = 200;
        pool.runTeam(size, [&](int self) {
            uint64_t step = first;
            for (int r = 0; r < Rounds; ++r) {
                const int mark = round * Rounds + r;
                value[self].store(mark, std::memory_order_relaxed);
                sync.barrier(self, size, step++);
                for (int m = 0; m < size; ++m)
                    if (value[m].load(std::memory_order_relaxed) != mark) stale.fetch_add(1);
                sync.barrier(self, size, step++);
                // A chain: each member waits for the one before it, then writes.
                const uint64_t at = step++;
                if (self > 0) {
                    sync.waitFor(self - 1, FluidTeamSync::Part::All, at);
                    if (value[self - 1].load(std::memory_order_relaxed) != -mark - 1)
                        stale.fetch_add(1);
                }
                value[self].store(-mark - 1, std::memory_order_relaxed);
                sync.finished(self, FluidTeamSync::Part::All, at);
                sync.barrier(self, size, step++);
            }
        });
        sync.nextStep = first + 4 * Rounds;
    }
    EXPECT_EQ(stale.load(), 0);
}

} // namespace
