#pragma once

#include "platform/assets/Codec.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vx {

// How a positional sound fades with its distance d from the listener.
enum class AudioRolloff {
    // minDistance / d, held at its value for maxDistance beyond it.
    Logarithmic,
    // Full up to minDistance, falling straight to silence at maxDistance.
    Linear,
};
VX_ENUM(AudioRolloff,
        {{"Logarithmic", AudioRolloff::Logarithmic}, {"Linear", AudioRolloff::Linear}})

// Plays clips from a scene object: its own clip (one at a time, optionally looping) and any
// number of one-shots over it. Disabling or destroying the source silences all of it.
class AudioSource : public Component {
public:
    const char* typeName() const override { return "AudioSource"; }

    Ref<AudioClip> clip;
    float volume = 1;
    // Read when play() starts the clip.
    bool loop = false;
    // Plays the clip whenever the source becomes enabled.
    bool playOnAwake = true;
    // 0 is heard the same everywhere; 1 fades with distance and pans around the listener.
    float spatialBlend = 0;
    AudioRolloff rolloff = AudioRolloff::Logarithmic;
    float minDistance = 1;
    float maxDistance = 500;

    // Starts the clip from its beginning, replacing the one this source played before; one-shots
    // go on. Does nothing without a clip or while the source is disabled.
    void play();
    // Stops the clip and every one-shot of this source.
    void stop();
    // True while the clip or any one-shot of this source sounds.
    bool isPlaying() const;
    // Plays a clip once at volume × volumeScale, over whatever already plays.
    void playOneShot(const Ref<AudioClip>& oneShot, float volumeScale = 1);

    void onEnable() override;
    void onDisable() override;
};

} // namespace vx
