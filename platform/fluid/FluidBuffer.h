#pragma once

#include <cstddef>
#include <new>
#include <utility>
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

// As FluidAlignedAllocator, but growing leaves the new elements unset: for scratch that its
// user clears on all threads, where a value-initialising resize would first fill it on one.
template <class T> struct FluidScratchAllocator : FluidAlignedAllocator<T> {
    template <class U> struct rebind { using other = FluidScratchAllocator<U>; };
    FluidScratchAllocator() = default;
    template <class U> FluidScratchAllocator(const FluidScratchAllocator<U>&) {}
    template <class U> void construct(U* p) { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

template <class T> using FluidScratchBuffer = std::vector<T, FluidScratchAllocator<T>>;

} // namespace vx
