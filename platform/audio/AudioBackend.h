#pragma once

#include "platform/core/Vector.h"

#include <cstdint>
#include <string>

namespace vx {

class AudioClip;

// One playing sound; 0 is never a voice.
using VoiceId = uint64_t;

// How a voice sounds right now: the service works these out from the source, the listener and
// the master volume. The rest describes the voice for recordings.
struct VoiceParams {
    // Final gain in [0, 1].
    float gain = 1;
    // -1 full left, 0 centre, 1 full right.
    float pan = 0;
    bool loop = false;
    Vector3 position;
    float spatialBlend = 0;
    std::string source;
};

// Settings of the sound-device backend.
struct MixerOptions {
    int sampleRate = 44100;
    // Sample frames per device buffer: the latency of a new sound.
    int bufferFrames = 1024;
    // Channels open at start; more are added when every one is busy, up to maxChannels.
    int channels = 32;
    int maxChannels = 256;
};

// Where voices go: a sound device, or a recording of what would have been heard.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // 0 when the voice cannot start (no free channel, empty clip).
    virtual VoiceId play(const AudioClip& clip, const VoiceParams& params) = 0;
    // New gain and pan for a voice that is still playing.
    virtual void update(VoiceId voice, const VoiceParams& params) = 0;
    virtual void stop(VoiceId voice) = 0;
    // False once the voice has ended by itself or was stopped.
    virtual bool isPlaying(VoiceId voice) const = 0;
    // Once a frame: frees what voices that ended no longer need.
    virtual void collect() {}
};

} // namespace vx
