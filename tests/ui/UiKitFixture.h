#pragma once

#include "EngineFixture.h"

#include "platform/assets/Resources.h"
#include "platform/prefs/PrefsStore.h"

namespace vx::test {

// The game's assets and an in-memory preferences store.
class UiKitTest : public EngineTest {
protected:
    UiKitTest() {
        PrefsOptions o;
        o.inMemory = true;
        engine->addService(std::make_unique<PrefsStore>(o));
        Resources::of(*engine).setRoot(std::filesystem::path(VX_SOURCE_DIR) / "assets");
    }
};

} // namespace vx::test
