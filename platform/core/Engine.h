#pragma once

#include "platform/core/DelayedCalls.h"
#include "platform/core/Input.h"
#include "platform/core/Layers.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"

#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace vx {

class Engine;

// A subsystem an upper layer plugs into the engine (physics, fluid, preferences, UI events...).
// Core knows them only through these hooks.
class EngineService {
public:
    virtual ~EngineService() = default;
    // Lower runs first within each phase.
    virtual int order() const { return 0; }
    // Once per physics tick, after the components' physics ticks.
    virtual void onFixedStep(Engine&, float /*dt*/) {}
    // Once per physics tick, after every service stepped: deliver contact events here.
    virtual void onAfterFixedStep(Engine&) {}
    // After input sampling, before any tick of the frame.
    virtual void onFrameBegin(Engine&) {}
    // After the frame ticks, before delayed calls and destruction.
    virtual void onAfterUpdate(Engine&) {}
    // The last thing of every frame.
    virtual void onFrameEnd(Engine&) {}
    // Before the active scene's objects are destroyed by a scene change or shutdown.
    virtual void onSceneUnloading(Scene&) {}
};

struct EngineConfig {
    float fixedDeltaTime = 0.02f;
    // Frame time of the virtual clock used by frame() without an argument.
    float virtualFrameTime = 1.0f / 60.0f;
    uint32_t randomSeed = 0;
    int screenWidth = 1080;
    int screenHeight = 1920;
};

// One running instance: the active scene, the clock, input, the shared generator, delayed calls,
// layers, the screen and the plugged-in services.
class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process's game loop: the last one constructed or made current that is
    // still alive.
    static Engine* current();
    void makeCurrent();

    Scene& scene() { return *scene_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    DelayedCalls& delays() { return delays_; }
    Layers& layers() { return layers_; }
    Screen& screen() { return screen_; }
    const EngineConfig& config() const { return config_; }

    // One frame of the virtual clock / of the given unscaled seconds.
    void frame();
    void frame(float unscaledDeltaTime);
    void runFrames(int count) {
        for (int i = 0; i < count; ++i)
            frame();
    }
    // Simulated seconds: as many virtual-clock frames as fit.
    void runSeconds(double seconds);

    // Replaces the active scene now: the old one's objects are destroyed with their hooks, then
    // build fills the new one inside one construction.
    Scene& changeScene(std::string name, const std::function<void(Scene&)>& build = {});
    // The same, at the end of the current frame.
    void requestSceneChange(std::string name, std::function<void(Scene&)> build);
    // Template scenes hold prefab contents; they never tick.
    std::unique_ptr<Scene> createTemplateScene(std::string name);

    template <class T> T* service() const { return static_cast<T*>(findService(typeid(T))); }
    template <class T> T& addService(std::unique_ptr<T> s) {
        T& ref = *s;
        addServiceRaw(typeid(T), std::move(s));
        return ref;
    }
    template <class T, class... Args> T& getOrAddService(Args&&... args) {
        if (T* s = service<T>()) return *s;
        return addService(std::make_unique<T>(std::forward<Args>(args)...));
    }

private:
    void addServiceRaw(const std::type_info& type, std::unique_ptr<EngineService> s);
    // Looked up several times a frame: a short list compared by type identity first, then by
    // type equality (the same type can have two identities across shared libraries).
    EngineService* findService(const std::type_info& type) const {
        for (const auto& [info, service] : serviceIndex_)
            if (info == &type) return service;
        for (const auto& [info, service] : serviceIndex_)
            if (*info == type) return service;
        return nullptr;
    }
    template <class Fn> void eachService(Fn&& fn) {
        for (size_t i = 0; i < services_.size(); ++i)
            fn(*services_[i]);
    }

    EngineConfig config_;
    Time time_;
    Input input_;
    Random random_;
    DelayedCalls delays_;
    Layers layers_;
    Screen screen_;
    std::vector<std::unique_ptr<EngineService>> services_;
    std::vector<std::pair<const std::type_info*, EngineService*>> serviceIndex_;
    std::unique_ptr<Scene> scene_;
    std::string pendingSceneName_;
    std::function<void(Scene&)> pendingSceneBuild_;
    bool sceneChangePending_ = false;
};

} // namespace vx
