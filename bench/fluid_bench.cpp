// Dam break in a closed box: particle radius 0.05 m, default spacing, 1/60 s frames.
// Density error, as FluidSolver::measureDensity reports it: each particle's compression
// max(0, density / rest - 1), its density the kernel sum over the fluid's own particles (no
// share for walls), normalised by a lattice at rest spacing; max and mean over every active
// particle, surface and wall layers included (their incomplete sums count as no compression).
#include "platform/fluid/FluidSolver.h"
#include "tests/platform/fluid/FluidScenes.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Bytes held through operator new, by the allocator's usable size of each block (rounding and
// alignment padding included). Counted here rather than read from the allocator's statistics,
// which count blocks parked in its per-thread caches as in use: at 1k particles those were a
// sixth of the total.
std::atomic<int64_t> heapHeld{0};

#if defined(__GLIBC__)
void* counted(void* p) {
    if (p) heapHeld.fetch_add(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}
void release(void* p) {
    if (!p) return;
    heapHeld.fetch_sub(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
void* allocate(std::size_t n, std::size_t align = 0) {
    void* p = align > alignof(std::max_align_t)
                  ? std::aligned_alloc(align, (n + align - 1) / align * align)
                  : std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return counted(p);
}
#endif

// -1 where the C library cannot tell a block's size.
double heapInUse() {
#if defined(__GLIBC__)
    return double(heapHeld.load(std::memory_order_relaxed));
#else
    return -1;
#endif
}

} // namespace

#if defined(__GLIBC__)
void* operator new(std::size_t n) {
    return allocate(n);
}
void* operator new[](std::size_t n) {
    return allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return allocate(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return allocate(n, std::size_t(a));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return counted(std::malloc(n ? n : 1));
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return counted(std::malloc(n ? n : 1));
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
#endif

using namespace vx;
using fluid_test::DamBreak;

namespace {

constexpr float Frame = 1.0f / 60.0f;

struct Case {
    FluidDimension dimension = FluidDimension::Two;
    int warmup = 30;
    int substeps = 1;
    float warmStart = 0;
    // 2: the dam break's block in a box twice its width; 1: a column at rest from the start.
    float spread = 2.0f;
};

// Arguments: particles, threads (0: one per core), iterations, pressure (0 Jacobi, 1 grid).
// The cost per frame follows the flow (collapse, splash, rest), so every case times the same
// fixed window of frames after `warmup` frames.
void run(benchmark::State& state, const Case& c) {
    const int particles = static_cast<int>(state.range(0));
    FluidSettings s;
    s.dimension = c.dimension;
    s.threadCount = static_cast<int>(state.range(1));
    s.iterations = static_cast<int>(state.range(2));
    s.pressure = state.range(3) ? FluidPressure::Grid : FluidPressure::Jacobi;
    s.substeps = c.substeps;
    s.warmStart = c.warmStart;
    int columns, rows, layers = 1;
    if (c.dimension == FluidDimension::Two) {
        columns = static_cast<int>(std::lround(std::sqrt(double(particles))));
        rows = (particles + columns - 1) / columns;
    } else {
        columns = rows = layers = static_cast<int>(std::lround(std::cbrt(double(particles))));
    }
    s.capacity = columns * rows * layers;
    // What the solver really holds: the heap it took from its construction to the end of the
    // timed frames, against what memoryBytes() accounts for.
    const double heapBefore = heapInUse();
    FluidSolver solver(s);
    DamBreak scene = DamBreak::make(solver, columns, rows, layers, c.spread);
    for (int i = 0; i < c.warmup; ++i)
        solver.step(Frame);
    for (auto _ : state)
        solver.step(Frame);
    const double heapHeld = heapInUse() - heapBefore;
    const double n = solver.activeCount();
    state.counters["particles"] = n;
    state.counters["ns_per_particle_frame"] = benchmark::Counter(
        n * state.iterations() * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_particle"] = double(solver.memoryBytes()) / solver.capacity();
    if (heapBefore >= 0) state.counters["heap_bytes_per_particle"] = heapHeld / solver.capacity();
    state.counters["escaped"] = scene.escaped(solver);
    state.counters["pressure_iterations"] = solver.pressureIterations();
    // Settled depth over the depth at rest density (above 1: the fluid stands taller).
    state.counters["height_ratio"] = scene.thickness(solver) / scene.restThickness(s);
    // A fingerprint of the final positions' bits: equal between two builds only when they
    // computed the same flow.
    uint32_t hash = 2166136261u;
    for (int i = 0; i < solver.capacity(); ++i)
        if (solver.isActive(i))
            for (float v :
                 {solver.positions()[i].x, solver.positions()[i].y, solver.positions()[i].z}) {
                hash = (hash ^ std::bit_cast<uint32_t>(v)) * 16777619u;
            }
    state.counters["position_hash"] = hash;
    // What speed the particles keep: in a column at rest, whatever the solver put in.
    double speed2 = 0;
    for (int i = 0; i < solver.capacity(); ++i)
        if (solver.isActive(i)) speed2 += solver.velocities()[i].xyz().sqrMagnitude();
    state.counters["rms_speed"] = n > 0 ? std::sqrt(speed2 / n) : 0.0;
    FluidDensityStats d = solver.measureDensity();
    state.counters["density_error_max"] = d.maxError;
    state.counters["density_error_mean"] = d.meanError;
}

void BM_DamBreak2D(benchmark::State& state) {
    run(state, {});
}
void BM_DamBreak3D(benchmark::State& state) {
    run(state, {.dimension = FluidDimension::Three});
}
// After 20 s the dam break's splash is over, though a nearly incompressible fluid still
// sloshes: the density error then is the solver's accuracy under a moving load.
// Extra arguments: substeps and the warm start in percent.
void BM_Settled2D(benchmark::State& state) {
    run(state, {.warmup = 1200,
                .substeps = static_cast<int>(state.range(4)),
                .warmStart = static_cast<float>(state.range(5)) / 100.0f});
}
// A column that starts at rest in a box its own width, after 10 s: the hydrostatic case, its
// depth the number of rows.
void BM_RestingColumn2D(benchmark::State& state) {
    run(state, {.warmup = 600, .substeps = static_cast<int>(state.range(4)), .spread = 1.0f});
}
// The same after 30 s: whether the column stays at rest.
void BM_RestingColumnLong2D(benchmark::State& state) {
    run(state, {.warmup = 1800, .substeps = static_cast<int>(state.range(4)), .spread = 1.0f});
}

// The peer's case: 16k and 64k particles, one thread; Jacobi against the grid solve.
BENCHMARK(BM_DamBreak2D)
    ->Args({16000, 1, 3, 0})
    ->Args({16000, 1, 1, 1})
    ->Args({16000, 1, 3, 1})
    ->Args({64000, 1, 3, 0})
    ->Args({64000, 1, 1, 1})
    ->Args({64000, 1, 3, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->UseRealTime();
// Thread scaling at 64k.
BENCHMARK(BM_DamBreak2D)
    ->Args({64000, 2, 1, 1})
    ->Args({64000, 4, 1, 1})
    ->Args({64000, 8, 1, 1})
    ->Args({64000, 0, 1, 1})
    ->Args({64000, 8, 3, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->UseRealTime();
// The game's size: a few hundred particles, where the fixed cost of a step shows.
BENCHMARK(BM_DamBreak2D)
    ->Args({256, 1, 3, 0})
    ->Args({256, 1, 1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000)
    ->UseRealTime();
// Cost per particle from 1k to 256k, one thread.
BENCHMARK(BM_DamBreak2D)
    ->Args({1000, 1, 1, 1})
    ->Args({4000, 1, 1, 1})
    ->Args({256000, 1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->UseRealTime();
BENCHMARK(BM_DamBreak3D)
    ->Args({32768, 1, 3, 0})
    ->Args({32768, 1, 1, 1})
    ->Args({32768, 0, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->UseRealTime();

BENCHMARK(BM_Settled2D)
    ->Args({16000, 0, 3, 0, 1, 0})
    ->Args({16000, 0, 6, 0, 4, 50})
    ->Args({16000, 0, 1, 1, 1, 0})
    ->Args({16000, 0, 3, 1, 1, 0})
    ->Args({64000, 0, 1, 1, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->UseRealTime();

// 126 and 253 rows deep.
BENCHMARK(BM_RestingColumn2D)
    ->Args({16000, 0, 3, 0, 1})
    ->Args({16000, 0, 6, 0, 4})
    ->Args({16000, 0, 1, 1, 1})
    ->Args({16000, 0, 3, 1, 1})
    ->Args({64000, 0, 1, 1, 1})
    ->Args({64000, 0, 3, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->UseRealTime();
BENCHMARK(BM_RestingColumnLong2D)
    ->Args({16000, 0, 1, 1, 1})
    ->Args({64000, 0, 1, 1, 1})
    ->Args({64000, 0, 3, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
