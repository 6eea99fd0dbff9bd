#pragma once

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Ref.h"

#include <SDL_mixer.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vx {

// Voices on the sound device through SDL_mixer, one mixer channel each. A clip is converted to
// the device format once, on its first play, and kept while the clip lives or a channel plays it.
class MixerAudioBackend : public AudioBackend {
public:
    // Null when there is no usable device; error then says why.
    static std::unique_ptr<MixerAudioBackend> open(const MixerOptions& options, std::string& error);
    ~MixerAudioBackend() override;
    MixerAudioBackend(const MixerAudioBackend&) = delete;
    MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

    const char* name() const override { return "sdl_mixer"; }
    VoiceId play(const AudioClip& clip, const VoiceParams& params) override;
    void update(VoiceId voice, const VoiceParams& params) override;
    void stop(VoiceId voice) override;
    bool isPlaying(VoiceId voice) const override;
    void collect() override;

    int channelCount() const { return static_cast<int>(channelVoice_.size()); }
    int deviceRate() const { return rate_; }
    int deviceChannels() const { return deviceChannels_; }

private:
    struct FreeChunk {
        void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
    };
    struct Chunk {
        Ref<const AudioClip> clip;
        std::vector<Uint8> data;
        std::unique_ptr<Mix_Chunk, FreeChunk> chunk;
    };
    // A voice id carries its channel in the low bits, so a lookup needs no search.
    static constexpr VoiceId ChannelSlots = 1024;

    explicit MixerAudioBackend(const MixerOptions& options);
    Mix_Chunk* chunkFor(const AudioClip& clip);
    int freeChannel();
    int channelOf(VoiceId voice) const;
    static void apply(int channel, const VoiceParams& params);

    MixerOptions options_;
    int rate_ = 0;
    Uint16 format_ = 0;
    int deviceChannels_ = 0;
    std::unordered_map<uint64_t, Chunk> chunks_;
    std::vector<VoiceId> channelVoice_;
    VoiceId serial_ = 1;
};

} // namespace vx
