#pragma once

#include "EngineFixture.h"

#include "platform/assets/Resources.h"
#include "platform/prefs/PrefsStore.h"

namespace vx::test {

// An engine with a preferences store (in memory unless the options say otherwise) and the
// game's own assets.
class GameTest : public EngineTest {
protected:
    static PrefsOptions inMemory() {
        PrefsOptions o;
        o.inMemory = true;
        return o;
    }
    explicit GameTest(const PrefsOptions& o = inMemory()) {
        engine->addService(std::make_unique<PrefsStore>(o));
        Resources::of(*engine).setRoot(std::filesystem::path(VX_SOURCE_DIR) / "assets");
    }
};

} // namespace vx::test
