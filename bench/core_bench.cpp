// Frame dispatch, handle resolution, transform reads and level turns of the engine core.
#include "platform/core/Engine.h"
#include "platform/core/QuaternionBatch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace vx;

namespace {

// The update does nothing, so the benchmarks below time the dispatch and not the work of a
// component.
struct Empty : Component {
    void onUpdate() override {}
};

void BM_FrameDispatch(benchmark::State& state) {
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        engine.scene().createObject("o").addComponent<Empty>();
    // One frame outside the timing lets the new components get through their start, so the loop
    // measures the steady state.
    engine.frame();
    for (auto _ : state)
        engine.scene().runUpdates();
    // The rate is component updates per second, and kInvert turns it into time per update: 100
    // iterations over 10000 components in 0.01 s are 1e8 per second, or 10 ns each.
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Same scene as BM_FrameDispatch but timing the whole frame, so the gap between the two is what a
// frame costs besides the update calls.
void BM_WholeFrame(benchmark::State& state) {
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        engine.scene().createObject("o").addComponent<Empty>();
    for (auto _ : state)
        engine.frame();
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RefResolve(benchmark::State& state) {
    Engine engine;
    std::vector<Ref<GameObject>> refs;
    for (int i = 0; i < 1024; ++i)
        refs.emplace_back(engine.scene().createObject("o"));
    size_t i = 0;
    for (auto _ : state) {
        // 1024 is a power of two, so the mask wraps the index without a division (1024 becomes 0),
        // and the loop goes round many objects instead of resolving one handle again and again.
        GameObject* g = refs[i++ & 1023].get();
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(BM_RefResolve);

void BM_WorldPositionClean(benchmark::State& state) {
    Engine engine;
    Transform* t = &engine.scene().createObject("o").transform();
    t->setLocalPosition({1, 2, 3});
    // Nothing moves inside the loop, which makes this the baseline for the dirty chain below.
    for (auto _ : state) {
        Vector3 p = t->position();
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_WorldPositionClean);

void BM_WorldPositionDirtyDepth5(benchmark::State& state) {
    Engine engine;
    Transform* parent = nullptr;
    // Six nodes, so that chain[5], the one read, has five ancestors above it.
    Transform* chain[6];
    for (int d = 0; d < 6; ++d) {
        chain[d] = &engine.scene().createObject("n", parent).transform();
        chain[d]->setLocalPosition({1, 0, 0});
        // A turn at each level keeps the parents' rotations from being the identity.
        chain[d]->setLocalEulerAngles({0, 10, 0});
        parent = chain[d];
    }
    float x = 0;
    for (auto _ : state) {
        // Dirtying the root makes the whole chain of five ancestors recompute.
        chain[0]->setLocalPosition({x += 0.001f, 0, 0});
        Vector3 p = chain[5]->position();
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_WorldPositionDirtyDepth5);

// The look rotations of a frame of 150 things turning as they move over the ground, all the
// way round: the full look rotation (arg 0) against the closed-form turn about up (arg 1).
void BM_LevelTurns(benchmark::State& state) {
    constexpr size_t N = 150;
    std::vector<Vector3> forward(N);
    // Headings spread evenly round the circle: i = 0 gives (0, 0, 0.6) and i = 75, half way, about
    // (0, 0, -0.6). y stays 0, as the closed form only turns about up, and the length of 0.6 means
    // that neither variant is fed unit vectors.
    for (size_t i = 0; i < N; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / N;
        forward[i] = {std::sin(a) * 0.6f, 0, std::cos(a) * 0.6f};
    }
    std::vector<Quaternion> out(N);
    for (auto _ : state) {
        // Both variants pay for this test inside the loop, once per 150 turns, so it does not
        // favour either.
        if (state.range(0) == 0)
            for (size_t i = 0; i < N; ++i)
                out[i] = Quaternion::lookRotation(forward[i]);
        else
            QuaternionBatch::yawLookRotations(forward.data(), out.data(), N);
        benchmark::DoNotOptimize(out.data());
        // With the pointer exposed above, this makes the compiler treat memory as read, so the
        // stores into out cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_turn"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * N,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LevelTurns)->ArgName("closed_form")->Arg(0)->Arg(1);

} // namespace

// Supplies main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
