/*
 * Builds a ready-to-run game: an engine configured from the options, its services, then the scene.
 * The order matters, since the scene is loaded last, with the stores, the asset root and the sound
 * and rumble outputs already in place. On a failure the half-built session is destroyed on return
 * and the caller gets null with the reason.
 */
#include "app/GameSession.h"

#include "platform/assets/Resources.h"
#include "platform/audio/AudioService.h"
#include "platform/fluid/FluidSystem.h"
#include "platform/haptics/Haptics.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/sdk/PublisherSdk.h"
#include "platform/ui/EventSystem.h"

#include <system_error>

namespace vx::app {

std::unique_ptr<GameSession> GameSession::start(const RunOptions& o, std::string& error) {
    auto s = std::unique_ptr<GameSession>(new GameSession());
    EngineConfig config;
    config.randomSeed = o.randomSeed;
    config.virtualFrameTime = o.frameTime;
    s->engine_ = std::make_unique<Engine>(config);
    Engine& e = *s->engine_;

    std::filesystem::path dir = PrefsStore::dataDir(o.dataDir);
    if (dir.empty()) {
        error = "no data folder: pass --data-dir or set VEXLORN_DATA_DIR";
        return nullptr;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    PrefsOptions prefs;
    prefs.dir = dir;
    e.addService(std::make_unique<PrefsStore>(prefs));
    e.addService(std::make_unique<PublisherSdk>(PublisherSdk::Options{dir, o.readyDelay}));
    Resources& res = Resources::of(e);
    // An empty assetsDir leaves the root that Resources chose itself.
    if (!o.assetsDir.empty()) res.setRoot(o.assetsDir);
    EventSystem::of(e);
    FluidService::of(e).threadOverride = o.fluidThreads;
    // A headless run takes these two services as they come; a desktop run adds ones bound to the
    // sound device and the controller.
    if (o.headless) {
        AudioService::of(e);
        Haptics::of(e);
    } else {
        e.addService(std::make_unique<AudioService>(e, AudioOptions{AudioOutput::Device, {}}));
        e.addService(std::make_unique<Haptics>(e, HapticsOutput::Controller));
    }
    if (!res.changeScene("scenes/game")) {
        error = "cannot load the game scene scenes/game from " + res.root().string();
        return nullptr;
    }
    return s;
}

} // namespace vx::app
