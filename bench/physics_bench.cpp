// The physics layer: a pile of falling boxes per step, and rays into a crowded static scene.
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace vx;

namespace {

void wall(Scene& s, Vector3 at, Vector3 size) {
    GameObject& g = s.createObject("wall");
    g.transform().setPosition(at);
    g.addComponent<BoxCollider>().setSize(size);
}

// 1,000 unit boxes in a 10 x 10 x 10 lattice, slightly turned, over a 12 x 12 bin: they fall,
// topple and settle into a pile about ten deep.
void buildPile(Engine& e) {
    Scene& s = e.scene();
    wall(s, {0, -0.5f, 0}, {12, 1, 12});
    wall(s, {-6.5f, 10, 0}, {1, 20, 14});
    wall(s, {6.5f, 10, 0}, {1, 20, 14});
    wall(s, {0, 10, -6.5f}, {14, 20, 1});
    wall(s, {0, 10, 6.5f}, {14, 20, 1});
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> tilt(-15, 15);
    for (int i = 0; i < 1000; ++i) {
        GameObject& g = s.createObject("box");
        g.transform().setPosition(
            {-5.4f + 1.2f * (i % 10), 2 + 1.3f * (i / 100), -5.4f + 1.2f * ((i / 10) % 10)});
        g.transform().setEulerAngles({tilt(rng), tilt(rng), tilt(rng)});
        g.addComponent<BoxCollider>();
        g.addComponent<Rigidbody>();
    }
}

// One engine frame of exactly one physics tick: sync, Bullet's step, write-back, contacts and
// their events. Range 0 = steps already run before timing starts (0: the fall, 300: the pile
// after six seconds).
void BM_BoxPileStep(benchmark::State& state) {
    Engine e;
    buildPile(e);
    const float dt = e.time().fixedDeltaTime();
    for (int i = 0; i < state.range(0); ++i)
        e.frame(dt);
    int steps = 0;
    for (auto _ : state) {
        e.frame(dt);
        ++steps;
    }
    PhysicsWorld& w = PhysicsWorld::of(e);
    int awake = 0;
    float top = 0;
    for (Rigidbody* b : e.scene().findObjectsOfType<Rigidbody>()) {
        awake += b->isSleeping() ? 0 : 1;
        top = std::max(top, b->transform().position().y);
    }
    state.counters["awake"] = awake;
    state.counters["pairs"] = w.contactPairCount();
    state.counters["top_y"] = top;
    state.counters["steps"] = steps;
}
BENCHMARK(BM_BoxPileStep)->Arg(0)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxPileStep)->Arg(300)->Iterations(300)->Unit(benchmark::kMillisecond);

// 1,000 static colliders (boxes, spheres, capsules) scattered through a 100 x 20 x 100 space,
// and 10,000 rays from random points in random directions, 50 units long.
struct RayScene {
    Engine engine;
    std::vector<Vector3> origins, directions;
    explicit RayScene(bool bodies) {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> x(-50, 50), y(0, 20), u(-1, 1), size(0.5f, 3);
        Scene& s = engine.scene();
        for (int i = 0; i < 1000; ++i) {
            GameObject& g = s.createObject("c");
            g.transform().setPosition({x(rng), y(rng), x(rng)});
            g.transform().setEulerAngles({u(rng) * 180, u(rng) * 180, u(rng) * 180});
            switch (i % 3) {
            case 0:
                g.addComponent<BoxCollider>().setSize({size(rng), size(rng), size(rng)});
                break;
            case 1:
                g.addComponent<SphereCollider>().setRadius(size(rng) * 0.5f);
                break;
            default:
                g.addComponent<CapsuleCollider>().setRadius(size(rng) * 0.3f);
                break;
            }
            if (bodies) {
                auto& rb = g.addComponent<Rigidbody>();
                rb.setUseGravity(false);
            }
        }
        for (int i = 0; i < 10000; ++i) {
            origins.push_back({x(rng), y(rng), x(rng)});
            directions.push_back(Vector3(u(rng), u(rng), u(rng)).normalized());
        }
        engine.frame(engine.time().fixedDeltaTime());
    }
};

void BM_Raycast(benchmark::State& state) {
    RayScene scene(state.range(0) != 0);
    PhysicsWorld& w = PhysicsWorld::of(scene.engine);
    int64_t hits = 0, rays = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            RaycastHit hit;
            hits += w.raycast(scene.origins[i], scene.directions[i], hit, 50.0f) ? 1 : 0;
        }
        rays += 10000;
    }
    state.counters["ns_per_ray"] = benchmark::Counter(
        static_cast<double>(rays), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(rays);
}
// Range 0: 0 = static colliders, 1 = each on a resting body.
BENCHMARK(BM_Raycast)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Line of sight between pairs of points 20 apart with a layer mask, as occluder tests ask it:
// any hit at all answers, on half of the layers (the colliders alternate between two).
void BM_LineOfSight(benchmark::State& state) {
    RayScene scene(false);
    int i = 0;
    for (GameObject* g : scene.engine.scene().rootObjects())
        g->setLayer(8 + (i++ & 1));
    scene.engine.frame(scene.engine.time().fixedDeltaTime());
    PhysicsWorld& w = PhysicsWorld::of(scene.engine);
    int64_t blocked = 0, rays = 0;
    for (auto _ : state) {
        for (int k = 0; k < 10000; ++k) {
            const Vector3 a = scene.origins[k], b = a + scene.directions[k] * 20.0f;
            blocked += w.raycast(a, b - a, Vector3::distance(a, b), 1u << 8) ? 1 : 0;
        }
        rays += 10000;
    }
    state.counters["ns_per_ray"] = benchmark::Counter(
        static_cast<double>(rays), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["blocked_share"] = static_cast<double>(blocked) / static_cast<double>(rays);
}
BENCHMARK(BM_LineOfSight)->Unit(benchmark::kMillisecond);

void BM_RaycastAll(benchmark::State& state) {
    RayScene scene(false);
    PhysicsWorld& w = PhysicsWorld::of(scene.engine);
    int64_t hits = 0, rays = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            hits += static_cast<int64_t>(
                w.raycastAll(scene.origins[i], scene.directions[i], 50.0f).size());
        rays += 10000;
    }
    state.counters["ns_per_ray"] = benchmark::Counter(
        static_cast<double>(rays), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["hits_per_ray"] = static_cast<double>(hits) / static_cast<double>(rays);
}
BENCHMARK(BM_RaycastAll)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
