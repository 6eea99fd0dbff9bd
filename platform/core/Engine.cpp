/*
 * Owns the clock, services and current scene, and drives them through one frame at a time. A frame
 * advances time, samples input, runs fixed steps, then updates and delayed calls, and finally
 * flushes destroyed objects and applies a requested scene change. Services are called at fixed
 * points between these stages, so moving a stage changes what they and the components see.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {
// Live engines in construction order; the current one is the last made current or constructed.
std::vector<Engine*>& liveEngines() {
    static std::vector<Engine*> engines;
    return engines;
}
Engine* currentEngine = nullptr;
} // namespace

// The scene is built last because it receives this engine, whose time, screen and current pointer
// should be set by then.
Engine::Engine(EngineConfig config) : config_(config), random_(config.randomSeed) {
    time_.fixedDeltaTime_ = config.fixedDeltaTime > 0 ? config.fixedDeltaTime : 0.02f;
    screen_.width = config.screenWidth;
    screen_.height = config.screenHeight;
    delays_.time_ = &time_;
    liveEngines().push_back(this);
    currentEngine = this;
    scene_ = std::make_unique<Scene>(*this, "Untitled", true);
}

Engine::~Engine() {
    if (scene_) {
        // Services hear of the unloading while the scene is intact, and they outlive it, so
        // teardown code in components can still reach them.
        eachService([&](EngineService& s) { s.onSceneUnloading(*scene_); });
        scene_->destroyAll();
        scene_.reset();
    }
    // Services go in reverse order of registration: later ones may use earlier ones.
    while (!services_.empty())
        services_.pop_back();
    auto& live = liveEngines();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (currentEngine == this) currentEngine = live.empty() ? nullptr : live.back();
}

Engine* Engine::current() {
    return currentEngine;
}
void Engine::makeCurrent() {
    currentEngine = this;
}

void Engine::addServiceRaw(const std::type_info& type, std::unique_ptr<EngineService> s) {
    // Types are compared by value, since one type may have type_info objects at different
    // addresses. Adding a type again points the lookup at the new instance; the earlier one stays
    // owned by services_.
    auto it = std::find_if(serviceIndex_.begin(), serviceIndex_.end(),
                           [&](const auto& e) { return *e.first == type; });
    if (it != serviceIndex_.end())
        it->second = s.get();
    else
        serviceIndex_.emplace_back(&type, s.get());
    services_.push_back(std::move(s));
    // A stable sort keeps registration order among services of equal order(). The destructor pops
    // from the back, so the highest order goes first.
    std::stable_sort(services_.begin(), services_.end(),
                     [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

void Engine::frame() {
    frame(config_.virtualFrameTime);
}

void Engine::frame(float unscaledDt) {
    // The negated test also catches NaN, which would otherwise spread into the running times.
    if (!(unscaledDt >= 0.0f)) unscaledDt = 0.0f;
    Time& t = time_;
    t.unscaledDeltaTime_ = unscaledDt;
    // The cap applies before the scale and leaves unscaled time alone: with a cap of 0.1 and a
    // scale of 2, a 0.5 s frame adds 0.2 to time_ and 0.5 to unscaledTime_.
    t.deltaTime_ = std::min(unscaledDt, t.maximumDeltaTime_) * t.timeScale_;
    t.unscaledTime_ += unscaledDt;
    t.time_ += t.deltaTime_;
    ++t.frameCount_;

    input_.sample();
    eachService([&](EngineService& s) { s.onFrameBegin(*this); });
    scene_->runStarts();

    // Physics ticks by a fixed-step accumulator; a small tolerance keeps frame times that are
    // exact multiples of the step (in float) from losing a tick to rounding.
    t.accumulator_ += t.deltaTime_;
    const double step = t.fixedDeltaTime_;
    int ticks = 0;
    // With a 0.02 step, a 0.05 s frame runs two ticks and carries 0.01 over; the next such frame
    // has 0.06 and runs three, if maxFixedSteps_ allows.
    while (t.accumulator_ + step * 1e-4 >= step && ticks < t.maxFixedSteps_) {
        t.inFixedStep_ = true;
        t.fixedTime_ += step;
        scene_->runFixedUpdates();
        eachService([&](EngineService& s) { s.onFixedStep(*this, t.fixedDeltaTime_); });
        eachService([&](EngineService& s) { s.onAfterFixedStep(*this); });
        t.inFixedStep_ = false;
        t.accumulator_ -= step;
        ++ticks;
        scene_->runStarts();
    }
    // Once the cap is hit, whole steps still owed are dropped and the fraction kept, so one long
    // frame does not burden those after it.
    if (ticks == t.maxFixedSteps_ && t.accumulator_ > step)
        t.accumulator_ = std::fmod(t.accumulator_, step);
    // The tolerance in the loop can let a tick take slightly more than was stored.
    if (t.accumulator_ < 0) t.accumulator_ = 0;

    scene_->runStarts();
    scene_->runUpdates();
    scene_->runLateUpdates();
    eachService([&](EngineService& s) { s.onAfterUpdate(*this); });
    // Delayed calls come before the flush, so that what they destroy is flushed in this same
    // frame.
    delays_.runDue(t);
    scene_->flushDestroyed();

    // The swap waits until the old scene has finished its updates. The flag and callback are taken
    // out first, so a build that requests another change has it kept for the next frame.
    if (sceneChangePending_) {
        sceneChangePending_ = false;
        auto build = std::move(pendingSceneBuild_);
        changeScene(std::move(pendingSceneName_), build);
    }
    eachService([&](EngineService& s) { s.onFrameEnd(*this); });
}

void Engine::runSeconds(double seconds) {
    double frameTime = config_.virtualFrameTime;
    // The count is rounded to the nearest whole frame, so a span shorter than half a frame runs
    // none.
    long frames = std::lround(seconds / frameTime);
    for (long i = 0; i < frames; ++i)
        frame();
}

// This replaces the scene at once, ending references into the old one; code running inside a scene
// should use requestSceneChange() instead.
Scene& Engine::changeScene(std::string name, const std::function<void(Scene&)>& build) {
    eachService([&](EngineService& s) { s.onSceneUnloading(*scene_); });
    scene_->destroyAll();
    scene_ = std::make_unique<Scene>(*this, std::move(name), true);
    if (build) {
        Scene::Construction c(*scene_);
        build(*scene_);
    }
    return *scene_;
}

// A second request before the change is applied replaces the first.
void Engine::requestSceneChange(std::string name, std::function<void(Scene&)> build) {
    pendingSceneName_ = std::move(name);
    pendingSceneBuild_ = std::move(build);
    sceneChangePending_ = true;
}

// The caller owns the result, and frame() does not tick it because it drives scene_ alone.
std::unique_ptr<Scene> Engine::createTemplateScene(std::string name) {
    return std::make_unique<Scene>(*this, std::move(name), false);
}

} // namespace vx
