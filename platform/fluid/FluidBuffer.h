#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace vx {

// Cache-line aligned storage, so that vector loops see the same alignment in every solver.
template <class T> struct FluidAlignedAllocator {
    using value_type = T;
    static constexpr std::align_val_t alignment{64};

    FluidAlignedAllocator() = default;
    template <class U> FluidAlignedAllocator(const FluidAlignedAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), alignment)); }
    void deallocate(T* p, std::size_t) { ::operator delete(p, alignment); }
    template <class U> bool operator==(const FluidAlignedAllocator<U>&) const { return true; }
};

template <class T> using FluidBuffer = std::vector<T, FluidAlignedAllocator<T>>;

} // namespace vx
