// Tweens at scale: many MoveTo tweens ticking at once, fades over objects with several images,
// and the heap traffic of a steady-state frame, counted by a replaced operator new.
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "tween/Actions.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Every allocation of the process goes through here; the benchmarks read the count around
// their timed loops only.
struct Allocations {
    static inline std::atomic<long> count{0};
};

} // namespace

namespace {
// Out of line, so the compiler never pairs a visible malloc with a visible free.
[[gnu::noinline]] void* allocate(std::size_t size) {
    Allocations::count.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void release(void* p) noexcept {
    std::free(p);
}
} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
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

using namespace vx;

namespace {

// Endless cycles never complete, so a frame does only the tick work of each tween.
Actions& endlessMove(GameObject& go, int i) {
    Actions& a = go.addComponent<Actions>();
    a.type = Actions::enType::MoveTo;
    a.isWorldPositon = true;
    a.repeat = -1;
    a.duration = 2.0f + static_cast<float>(i % 7) * 0.1f;
    a.moveFromPosition = {static_cast<float>(i), 0, 0};
    a.moveToPosition = {static_cast<float>(i), 10, 0};
    return a;
}

void reportPerTween(benchmark::State& state, long tweens, long allocations) {
    const double ticks = static_cast<double>(state.iterations()) * static_cast<double>(tweens);
    state.counters["ns_per_tween"] =
        benchmark::Counter(ticks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// The frame ticks alone: what the tweens themselves cost.
void BM_MoveToTicks(benchmark::State& state) {
    const long start = Allocations::count.load();
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        endlessMove(engine.scene().createObject("mover"), i).runAction();
    engine.runFrames(3);
    const long before = Allocations::count.load();
    for (auto _ : state)
        engine.scene().runUpdates();
    reportPerTween(state, n, Allocations::count.load() - before);
    // Shows that the counter sees this program's allocations at all.
    state.counters["allocs_setup"] = static_cast<double>(before - start);
}
BENCHMARK(BM_MoveToTicks)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Whole frames (clock, starts, physics ticks, delayed calls), for comparison.
void BM_MoveToFrames(benchmark::State& state) {
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        endlessMove(engine.scene().createObject("mover"), i).runAction();
    engine.runFrames(3);
    const long before = Allocations::count.load();
    for (auto _ : state)
        engine.frame();
    reportPerTween(state, n, Allocations::count.load() - before);
}
BENCHMARK(BM_MoveToFrames)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Each faded object carries five images; a fade step walks its prepared target list.
void BM_AlphaToFiveImages(benchmark::State& state) {
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    GameObject& canvas = engine.scene().createObject("Canvas", nullptr, true);
    for (int i = 0; i < n; ++i) {
        GameObject& panel = engine.scene().createObject("panel", &canvas.transform(), true);
        panel.addComponent<Image>();
        for (int k = 0; k < 4; ++k)
            engine.scene().createObject("icon", &panel.transform(), true).addComponent<Image>();
        Actions& a = panel.addComponent<Actions>();
        a.type = Actions::enType::AlphaTo;
        a.repeat = -1;
        a.alphaFrom = 1;
        a.alphaTo = 0;
        a.duration = 2;
        a.runAction();
    }
    engine.runFrames(3);
    const long before = Allocations::count.load();
    for (auto _ : state)
        engine.scene().runUpdates();
    reportPerTween(state, n, Allocations::count.load() - before);
}
BENCHMARK(BM_AlphaToFiveImages)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
