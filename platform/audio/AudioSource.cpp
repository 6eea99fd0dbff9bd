/*
 * Plays a scene object's sounds by passing requests to the engine's AudioService, which holds the
 * voices. The clip plays as the main voice and one-shots as extra voices, which lets play replace
 * the former without cutting off the latter.
 */
#include "platform/audio/AudioSource.h"

#include "platform/assets/Registry.h"
#include "platform/audio/AudioService.h"
#include "platform/core/Engine.h"

namespace vx {

// Binds each field to its name in the component's type information.
VX_COMPONENT(AudioSource) {
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume);
    t.field("loop", &AudioSource::loop);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.field("spatialBlend", &AudioSource::spatialBlend);
    t.field("rolloff", &AudioSource::rolloff);
    t.field("minDistance", &AudioSource::minDistance);
    t.field("maxDistance", &AudioSource::maxDistance);
}

void AudioSource::play() {
    if (!clip || !isActiveAndEnabled()) return;
    AudioService& audio = AudioService::of(engine());
    // true limits this to the main voice; stop passes false to end one-shots as well.
    audio.stopVoices(*this, true);
    audio.startVoice(*this, *clip, 1, true);
}

void AudioSource::stop() {
    if (auto* audio = engine().service<AudioService>()) audio->stopVoices(*this, false);
}

bool AudioSource::isPlaying() const {
    // No service means nothing has been played, so the answer is false and none is created.
    auto* audio = engine().service<AudioService>();
    return audio && audio->isPlaying(*this);
}

void AudioSource::playOneShot(const Ref<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    AudioService::of(engine()).startVoice(*this, *oneShot, volumeScale, false);
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() {
    stop();
}

} // namespace vx
