// Arc-length lookups and building of long polylines, and painting strokes on a UI image.
#include "paths/DrawableImage.h"
#include "paths/XLiner.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/RectTransform.h"
#include "platform/core/Scene.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace vx;

namespace {

// A random walk of n points with steps of about one unit.
std::vector<Vector3> walkPoints(int n) {
    Random rng(3);
    std::vector<Vector3> pts;
    Vector3 p{};
    for (int i = 0; i < n; ++i) {
        p += Vector3{rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f), rng.range(-0.2f, 0.2f)};
        pts.push_back(p);
    }
    return pts;
}

XLiner linerOf(const std::vector<Vector3>& pts) {
    XLiner l;
    for (Vector3 p : pts)
        l.addPosition(p);
    return l;
}

void LinerLookup(benchmark::State& state) {
    const XLiner l = linerOf(walkPoints(static_cast<int>(state.range(0))));
    float t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l.getPosition(t, {}));
        t += 0.0618034f;
        if (t >= 1) t -= 1;
    }
}
BENCHMARK(LinerLookup)->Arg(1000)->Arg(10000)->Arg(100000);

// The same lookup as a walk that measures every segment again, for comparison.
void LinerLookupWalkingEverySegment(benchmark::State& state) {
    const XLiner l = linerOf(walkPoints(static_cast<int>(state.range(0))));
    const auto& pts = l.getPositions();
    float t = 0;
    for (auto _ : state) {
        const float target = l.getTotoalLength() * t;
        float sum = 0;
        Vector3 out = pts.back();
        for (size_t i = 1; i < pts.size(); ++i) {
            const float len = Vector3::distance(pts[i - 1], pts[i]);
            sum += len;
            if (sum >= target) {
                out = pts[i - 1] + (pts[i] - pts[i - 1]) * ((target - (sum - len)) / len);
                break;
            }
        }
        benchmark::DoNotOptimize(out);
        t += 0.0618034f;
        if (t >= 1) t -= 1;
    }
}
BENCHMARK(LinerLookupWalkingEverySegment)->Arg(1000)->Arg(10000)->Arg(100000);

void LinerBuild(benchmark::State& state) {
    const auto pts = walkPoints(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(linerOf(pts).getTotoalLength());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LinerBuild)->Arg(1000)->Arg(100000);

// Building while measuring the whole list again after every add, for comparison.
void LinerBuildRemeasuringAll(benchmark::State& state) {
    const auto pts = walkPoints(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<Vector3> list;
        float total = 0;
        for (Vector3 p : pts) {
            if (!list.empty() && list.back() == p) continue;
            list.push_back(p);
            total = 0;
            for (size_t i = 1; i < list.size(); ++i)
                total += Vector3::distance(list[i - 1], list[i]);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LinerBuildRemeasuringAll)->Arg(1000)->Arg(10000);

// An overlay canvas with a size x size paintable image at native size in its middle.
struct PaintScene {
    Engine engine;
    std::unique_ptr<Texture2D> tex;
    std::unique_ptr<Sprite> sprite;
    XXLib::DrawableImage* image = nullptr;
    Vector2 centre;

    explicit PaintScene(int size, int penWidth) {
        tex = std::make_unique<Texture2D>(size, size);
        sprite = Sprite::fromTexture(*tex);
        GameObject& root = engine.scene().createObject("Canvas", nullptr, true);
        root.addComponent<Canvas>().renderMode = RenderMode::ScreenSpaceOverlay;
        GameObject& go = engine.scene().createObject("paint", &root.transform(), true);
        auto& rt = static_cast<RectTransform&>(go.transform());
        rt.setSizeDelta({float(size), float(size)});
        go.addComponent<Image>().setSprite(Ref<Sprite>(*sprite));
        image = &go.addComponent<XXLib::DrawableImage>();
        image->Pen_Width = penWidth;
        engine.frame();
        Vector3 c[4];
        rt.getWorldCorners(c);
        centre = {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
};

// One engine frame per iteration with button 0 held, the pointer moving 12 pixels per frame
// round a circle over the image: one joined segment of dabs and one upload per frame.
void PaintStroke(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    PaintScene s(size, static_cast<int>(state.range(1)));
    auto& feed = s.engine.input().feed();
    const float radius = size * 0.35f;
    const float dAngle = 12.0f / radius;
    float angle = 0;
    feed.setPointer(s.centre + Vector2{radius, 0});
    feed.pressButton(0);
    const uint64_t v0 = s.tex->version();
    for (auto _ : state) {
        angle += dAngle;
        feed.setPointer(s.centre + Vector2{std::cos(angle), std::sin(angle)} * radius);
        s.engine.frame();
    }
    state.counters["uploads_per_frame"] =
        static_cast<double>(s.tex->version() - v0) / static_cast<double>(state.iterations());
}
BENCHMARK(PaintStroke)->Args({256, 10})->Args({512, 10})->Args({1024, 10})->Args({512, 2});

// The same frames with the pointer held off the image: the frame's cost without painting.
void PaintFrameIdle(benchmark::State& state) {
    PaintScene s(static_cast<int>(state.range(0)), 10);
    auto& feed = s.engine.input().feed();
    feed.setPointer({1, 1});
    for (auto _ : state)
        s.engine.frame();
}
BENCHMARK(PaintFrameIdle)->Arg(512);

// Copying the whole texture out and back each frame, the cost a stroke frame avoids by
// writing its dabs into the pixels directly.
void WholeTextureRoundTrip(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    Texture2D tex(size, size);
    for (auto _ : state) {
        std::vector<Color32> copy = tex.getPixels32();
        copy[static_cast<size_t>(size) * size / 2] = {255, 0, 0, 255};
        tex.setPixels32(copy);
        tex.apply();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(WholeTextureRoundTrip)->Arg(256)->Arg(512)->Arg(1024);

} // namespace

BENCHMARK_MAIN();
