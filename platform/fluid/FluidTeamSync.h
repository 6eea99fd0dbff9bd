#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vx {

// Waits between the members of a team (FluidThreadPool::runTeam) that work through the same
// numbered steps, each on its own share of some rows: a barrier for sums over all shares, and
// per member how far it got, for a member that needs only its neighbours' rows. Step numbers
// only grow over the object's life, so nothing is reset between teams.
class FluidTeamSync {
public:
    // Room for teams of up to members.
    explicit FluidTeamSync(int members);
    int members() const { return members_; }

    // Returns once members 0..size-1 have all reached this step's barrier.
    void barrier(int self, int size, uint64_t step);

    // What a member has finished of a step: its first row, its last row, all of its rows.
    enum class Part : int { First = 0, Last = 1, All = 2 };
    void finished(int self, Part part, uint64_t step) {
        flags_[self].part[int(part)].store(step, std::memory_order_release);
    }
    // Returns once member has finished that part of the given step or a later one.
    void waitFor(int member, Part part, uint64_t step) const;

    // Steps taken by earlier teams: a team numbers its steps from here and leaves the count
    // past its last.
    uint64_t nextStep = 1;

    size_t memoryBytes() const;

private:
    struct alignas(128) Flags {
        std::atomic<uint64_t> part[3] = {};
    };
    // One line per member and round of the barrier: member m signals m + 2^r in round r.
    struct alignas(128) Signal {
        std::atomic<uint64_t> step{0};
    };

    int members_;
    int rounds_;
    std::unique_ptr<Flags[]> flags_;
    std::unique_ptr<Signal[]> signals_;
};

} // namespace vx
