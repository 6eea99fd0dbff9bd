// Event-system raycasts of one screen point through a canvas of many UI elements.
#include "platform/core/Engine.h"
#include "platform/core/RectTransform.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <benchmark/benchmark.h>

using namespace vx;

namespace {

// Decides how much lies under the tested point. With n = 500, Grid makes 250 buttons with a label
// each, Stacked makes 500 images under one parent, and Nested makes 100 chains of five.
enum class Layout { Grid, Stacked, Nested };

// n elements on one 1080 x 1920 canvas: a grid of buttons with labels where the point hits
// one cell, all stacked under the point, or panels nested five deep.
Canvas& build(Engine& engine, int n, Layout layout, RenderMode mode) {
    Scene& s = engine.scene();
    GameObject& root = s.createObject("Canvas", nullptr, true);
    Canvas& canvas = root.addComponent<Canvas>();
    canvas.renderMode = mode;
    if (mode == RenderMode::ScreenSpaceCamera) {
        Camera& cam = s.createObject("cam").addComponent<Camera>();
        // The tilt keeps the canvas from facing the screen squarely, so a screen point has to be
        // projected onto a slanted plane.
        cam.transform().setEulerAngles({5, 10, 0});
        canvas.worldCamera = &cam;
    }
    Transform* parent = &root.transform();
    for (int i = 0; i < n; ++i) {
        bool label = layout == Layout::Grid && i % 2 == 1;
        // In a grid the parent stays the root, and labels go below buttons, so the root's last
        // child is the button made one step earlier. Element 1 thus becomes the child of element
        // 0.
        GameObject& go = s.createObject(
            "e", label ? &parent->getChild(parent->childCount() - 1)->transform() : parent, true);
        auto& rt = static_cast<RectTransform&>(go.transform());
        rt.setSizeDelta(layout == Layout::Grid ? Vector2{60, 60} : Vector2{900, 1800});
        if (layout == Layout::Grid && !label) {
            int cell = i / 2;
            // Sixteen cells per row, 64 units apart, leave gaps of 4 between the 60-unit buttons.
            // Element 70 is cell 35, in column 3 and row 2, at (-308, -772).
            rt.setAnchoredPosition({-500.0f + (cell % 16) * 64.0f, -900.0f + (cell / 16) * 64.0f});
        }
        if (label) {
            // A label is not a raycast target, so it adds an element to walk past but no hit.
            go.addComponent<Text>().raycastTarget = false;
        } else {
            go.addComponent<Image>();
            if (layout == Layout::Grid) go.addComponent<Button>();
        }
        // Elements 0 to 4 form one chain; after the fifth the parent returns to the root, and
        // element 5 starts the next.
        if (layout == Layout::Nested && i % 5 == 4)
            parent = &root.transform();
        else if (layout == Layout::Nested)
            parent = &go.transform();
    }
    // Lets the new components start and the layout settle before the first raycast.
    engine.frame();
    return canvas;
}

void raycast(benchmark::State& state, Layout layout, RenderMode mode) {
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    build(engine, n, layout, mode);
    EventSystem& es = EventSystem::of(engine);
    // Kept outside the loop, so its storage can be reused and the size can be read after the last
    // call.
    std::vector<RaycastResult> hits;
    // The grid cell at (60, 60) on screen holds one button.
    Vector2 point = layout == Layout::Grid ? Vector2{60, 90} : Vector2{540, 960};
    for (auto _ : state) {
        es.raycastAll(point, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
}

void BM_RaycastGrid(benchmark::State& s) {
    raycast(s, Layout::Grid, RenderMode::ScreenSpaceOverlay);
}
void BM_RaycastStacked(benchmark::State& s) {
    raycast(s, Layout::Stacked, RenderMode::ScreenSpaceOverlay);
}
void BM_RaycastNested(benchmark::State& s) {
    raycast(s, Layout::Nested, RenderMode::ScreenSpaceOverlay);
}
// The same grid as BM_RaycastGrid, so the difference between the two is the cost of going through
// a camera.
void BM_RaycastGridCameraCanvas(benchmark::State& s) {
    raycast(s, Layout::Grid, RenderMode::ScreenSpaceCamera);
}
BENCHMARK(BM_RaycastGrid)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaycastStacked)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaycastNested)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaycastGridCameraCanvas)->Arg(500)->Unit(benchmark::kMicrosecond);

// One whole frame with the pointer held over the grid: raycast plus press tracking.
void BM_FrameWithPointer(benchmark::State& state) {
    Engine engine;
    build(engine, static_cast<int>(state.range(0)), Layout::Grid, RenderMode::ScreenSpaceOverlay);
    // The pointer is placed before the press, so the press begins at that point. The button is not
    // released, so it stays held through the timed frames.
    engine.input().feed().setPointer({60, 90});
    engine.input().feed().pressButton(0);
    for (auto _ : state)
        engine.frame();
}
BENCHMARK(BM_FrameWithPointer)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
