#pragma once

// Small components registered for the asset tests, shaped like the game's.
#include "platform/assets/Asset.h"
#include "platform/assets/EventList.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

#include <string>
#include <vector>

namespace assettest {

// Every hook of every probe, as "<object>.<hook>".
std::vector<std::string>& journal();

class Flower : public vx::Component {
public:
    vx::Ref<vx::Transform> top;
    float size = 1;
    vx::Color tint = vx::Color::white();
    // Whether `top` was already wired to this object's own child when onCreate ran.
    bool topWiredAtCreate = false;
    int creates = 0;
    void onCreate() override {
        ++creates;
        topWiredAtCreate = top && top->parent() == &transform();
    }
};

enum class SpawnMode { Single, Burst };
VX_ENUM(SpawnMode, {{"Single", SpawnMode::Single}, {"Burst", SpawnMode::Burst}})

class Spawner : public vx::Component {
public:
    vx::Ref<vx::GameObject> prefab;
    vx::Ref<vx::TextAsset> notes;
    vx::Ref<vx::Component> any;
    std::vector<vx::Ref<vx::Transform>> points;
    vx::Ref<vx::GameObject> outside;
    SpawnMode mode = SpawnMode::Single;
};

class Panel : public vx::Component {
public:
    int clicks = 0;
    int added = 0;
    vx::Ref<vx::GameObject> last;
    void onBtnClicked(vx::GameObject* go) {
        ++clicks;
        last = go;
    }
    void onAdd(int n) { added += n; }
};

class Clicker : public vx::Component {
public:
    vx::EventList<> clicked;
};

class HookProbe : public vx::Component {
public:
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

private:
    void note(const char* hook) { journal().push_back(gameObject().name() + "." + hook); }
};

// Counts its frame ticks and shows the count in dumps through a dump hook.
class Ticker : public vx::Component {
public:
    int ticks = 0;
    int step = 1;
    void onUpdate() override { ticks += step; }
};

} // namespace assettest
