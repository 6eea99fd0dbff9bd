// Instantiate, load and dump of a prefab shaped like the game's: 50 objects, 100 components
// with plain fields, lists and references inside the tree.
#include "platform/assets/Dump.h"
#include "platform/assets/Instantiate.h"
#include "platform/assets/Json.h"
#include "platform/assets/Registry.h"
#include "platform/assets/SceneReader.h"
#include "platform/core/Engine.h"

#include <benchmark/benchmark.h>

using namespace vx;

namespace bench {

class Mover : public Component {
public:
    float speed = 1;
    int mode = 0;
    Vector3 offset;
    Color tint = Color::white();
    Ref<Transform> target;
};

class Label : public Component {
public:
    std::string text;
    std::vector<int> numbers;
    Ref<GameObject> owner;
    void onUpdate() override {}
};

} // namespace bench

VX_COMPONENT(bench::Mover) {
    t.field("speed", &bench::Mover::speed);
    t.field("mode", &bench::Mover::mode);
    t.field("offset", &bench::Mover::offset);
    t.field("tint", &bench::Mover::tint);
    t.field("target", &bench::Mover::target);
}

VX_COMPONENT(bench::Label) {
    t.field("text", &bench::Label::text);
    t.field("numbers", &bench::Label::numbers);
    t.field("owner", &bench::Label::owner);
}

namespace {

// A root with 7 groups of 7 leaves (50 objects); each object has a Mover aimed at the first leaf
// of its group and a Label owned by the root.
Json prefabJson() {
    auto object = [](const std::string& name, const std::string& target) {
        Json o = {{"name", name},
                  {"transform", {{"position", {1, 2, 3}}, {"rotation", {0, 30, 0}}}},
                  {"components",
                   {{{"type", "Mover"},
                     {"speed", 2.5},
                     {"mode", 3},
                     {"offset", {0, 1, 0}},
                     {"tint", "#FFCC00"},
                     {"target", {{"ref", target}}}},
                    {{"type", "Label"},
                     {"text", std::string("label ").append(name)},
                     {"numbers", {1, 2, 3, 4}},
                     {"owner", {{"ref", "."}}}}}}};
        return o;
    };
    Json root = object("root", "g0/l0");
    root["children"] = Json::array();
    for (int g = 0; g < 7; ++g) {
        std::string gn = std::string("g").append(std::to_string(g));
        Json group = object(gn, gn + "/l0");
        group["children"] = Json::array();
        for (int l = 0; l < 7; ++l)
            group["children"].push_back(
                object(std::string("l").append(std::to_string(l)), std::string(gn).append("/l0")));
        root["children"].push_back(std::move(group));
    }
    return root;
}

// Copies accumulate under one parent and are destroyed, with a frame run, (outside the timing)
// whenever the argument's number of them is alive: few live copies (a game's bees) or many.
void BM_InstantiatePrefab50(benchmark::State& state) {
    Engine engine;
    auto templ = engine.createTemplateScene("prefabs/bench");
    GameObject& prefab = SceneReader(engine, *templ).readPrefab(prefabJson());
    GameObject& parent = engine.scene().createObject("parent");
    const int live = static_cast<int>(state.range(0));
    int made = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(instantiate(prefab, &parent.transform()));
        if (++made == live) {
            state.PauseTiming();
            for (Transform* c : std::vector<Transform*>(parent.transform().children()))
                engine.scene().destroyImmediate(c->gameObject());
            // As a game would between copies: start queues drain, tick lists compact.
            engine.frame();
            made = 0;
            state.ResumeTiming();
        }
    }
    state.counters["objects"] = 50;
    state.counters["components"] = 100;
}
BENCHMARK(BM_InstantiatePrefab50)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_LoadPrefab50FromJson(benchmark::State& state) {
    Engine engine;
    const std::string text = prefabJson().dump();
    for (auto _ : state) {
        auto templ = engine.createTemplateScene("prefabs/bench");
        GameObject& root = SceneReader(engine, *templ).readPrefab(Json::parse(text));
        benchmark::DoNotOptimize(&root);
    }
}
BENCHMARK(BM_LoadPrefab50FromJson)->Unit(benchmark::kMicrosecond);

void BM_DumpPrefab50(benchmark::State& state) {
    Engine engine;
    auto templ = engine.createTemplateScene("prefabs/bench");
    GameObject& prefab = SceneReader(engine, *templ).readPrefab(prefabJson());
    for (auto _ : state) {
        std::string text = dumpText(dumpObject(prefab));
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_DumpPrefab50)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
