#pragma once

#include "EngineFixture.h"

#include "platform/assets/Resources.h"
#include "platform/prefs/PrefsStore.h"

namespace vx::test {

// An engine with an in-memory preferences store and the game's own assets.
class GameTest : public EngineTest {
protected:
    GameTest() {
        PrefsOptions o;
        o.inMemory = true;
        engine->addService(std::make_unique<PrefsStore>(o));
        Resources::of(*engine).setRoot(std::filesystem::path(VX_SOURCE_DIR) / "assets");
    }
};

} // namespace vx::test
