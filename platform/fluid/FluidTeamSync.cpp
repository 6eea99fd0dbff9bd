#include "platform/fluid/FluidTeamSync.h"

#include "platform/fluid/FluidSpin.h"

namespace vx {

namespace {
// A short spin, then yields: where cores are short (other work, or more threads than cores)
// the member waited for may need this core, and a long spin cost a solve 20 times its time.
constexpr int Spins = 64;
} // namespace

FluidTeamSync::FluidTeamSync(int members) : members_(members < 1 ? 1 : members), rounds_(0) {
    while ((1 << rounds_) < members_)
        ++rounds_;
    flags_ = std::make_unique<Flags[]>(static_cast<size_t>(members_));
    signals_ = std::make_unique<Signal[]>(static_cast<size_t>(members_) * (rounds_ + 1));
}

void FluidTeamSync::barrier(int self, int size, uint64_t step) {
    // Dissemination: after round r a member has heard, through the chain, from the 2^(r+1)
    // members before it, so after the last round from all; no line every member writes.
    for (int r = 0; (1 << r) < size; ++r) {
        const int to = (self + (1 << r)) % size;
        signals_[static_cast<size_t>(to) * rounds_ + r].step.store(step, std::memory_order_release);
        const std::atomic<uint64_t>& mine = signals_[static_cast<size_t>(self) * rounds_ + r].step;
        fluid_spin::until([&] { return mine.load(std::memory_order_acquire) >= step; }, Spins);
    }
}

void FluidTeamSync::waitFor(int member, Part part, uint64_t step) const {
    const std::atomic<uint64_t>& flag = flags_[member].part[int(part)];
    fluid_spin::until([&] { return flag.load(std::memory_order_acquire) >= step; }, Spins);
}

size_t FluidTeamSync::memoryBytes() const {
    return sizeof(*this) + members_ * sizeof(Flags) +
           static_cast<size_t>(members_) * (rounds_ + 1) * sizeof(Signal);
}

} // namespace vx
