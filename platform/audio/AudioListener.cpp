/*
 * Enters the component in the engine's AudioService while it is enabled and takes it out when
 * disabled.
 */
#include "platform/audio/AudioListener.h"

#include "platform/assets/Registry.h"
#include "platform/audio/AudioService.h"
#include "platform/core/Engine.h"

namespace vx {

VX_COMPONENT(AudioListener) {}

void AudioListener::onEnable() {
    AudioService::of(engine()).addListener(*this);
}

void AudioListener::onDisable() {
    // Looks the service up without creating one just to leave it.
    if (auto* audio = engine().service<AudioService>()) audio->removeListener(*this);
}

} // namespace vx
