/*
 * Plays voices on the sound device through SDL_mixer. play converts a clip once to the device's
 * format, finds a free channel, and returns an id that holds both a serial number and the channel.
 * update, stop and isPlaying go through channelOf, which rejects ids whose sound has ended or
 * whose channel was given to another voice. collect frees converted clips that are no longer
 * needed.
 */
#include "platform/audio/MixerAudioBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vx {

MixerAudioBackend::MixerAudioBackend(const MixerOptions& options) : options_(options) {}

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::open(const MixerOptions& options,
                                                           std::string& error) {
    // The mixer is one per process; a second engine must not take over the first one's channels.
    if (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) {
        error = "the sound device is already open in this process";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(options.sampleRate, AUDIO_S16SYS, 2, options.bufferFrames) != 0) {
        error = Mix_GetError();
        // Undoes the SDL_InitSubSystem above, since no object exists yet whose destructor would do
        // it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<MixerAudioBackend> b(new MixerAudioBackend(options));
    // The device may have opened with other values than requested; chunkFor converts to the ones
    // read here.
    Mix_QuerySpec(&b->rate_, &b->format_, &b->deviceChannels_);
    // A channel number must stay below ChannelSlots, or it could not be recovered from a voice id.
    b->options_.maxChannels = std::clamp(options.maxChannels, 1, static_cast<int>(ChannelSlots));
    const int start = std::clamp(options.channels, 1, b->options_.maxChannels);
    b->channelVoice_.assign(Mix_AllocateChannels(start), 0);
    return b;
}

MixerAudioBackend::~MixerAudioBackend() {
    // Playback stops before the chunks are freed, because playing channels read their data. The
    // mixer is then closed before the SDL audio subsystem it runs on.
    Mix_HaltChannel(-1);
    chunks_.clear();
    Mix_AllocateChannels(0);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Returns the clip's cached chunk, or converts and caches it on first use; null when SDL cannot
// convert or wrap the samples.
Mix_Chunk* MixerAudioBackend::chunkFor(const AudioClip& clip) {
    auto it = chunks_.find(clip.instanceId());
    if (it != chunks_.end()) return it->second.chunk.get();

    const size_t bytes = clip.samples().size() * sizeof(int16_t);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip.channels()),
                          clip.sampleRate(), format_, static_cast<Uint8>(deviceChannels_),
                          rate_) < 0)
        return nullptr;
    Chunk c;
    c.clip = Ref<const AudioClip>(clip);
    // SDL converts in place, so the buffer needs room for the largest intermediate size. For
    // example, 1000 mono frames at the device's rate take 2000 bytes and grow to 4000 in 16-bit
    // stereo.
    c.data.resize(bytes * std::max(cvt.len_mult, 1));
    std::memcpy(c.data.data(), clip.samples().data(), bytes);
    if (cvt.needed) {
        cvt.buf = c.data.data();
        cvt.len = static_cast<int>(bytes);
        if (SDL_ConvertAudio(&cvt) != 0) return nullptr;
        // Trims to the converted length. This has to precede Mix_QuickLoad_RAW, which keeps the
        // pointer instead of copying, as a later resize could move the data.
        c.data.resize(cvt.len_cvt);
    }
    // The chunk points into data, which the cache keeps; freeing it leaves data alone.
    c.chunk.reset(Mix_QuickLoad_RAW(c.data.data(), static_cast<Uint32>(c.data.size())));
    if (!c.chunk) return nullptr;
    return chunks_.emplace(clip.instanceId(), std::move(c)).first->second.chunk.get();
}

int MixerAudioBackend::freeChannel() {
    for (int ch = 0; ch < channelCount(); ++ch)
        if (!Mix_Playing(ch)) return ch;
    // Doubles the channels up to the limit: with 32 busy and a limit of 256, it allocates 64 and
    // returns channel 32, the first new one. The result is -1 when no more can be had.
    if (channelCount() >= options_.maxChannels) return -1;
    const int first = channelCount();
    const int grown = Mix_AllocateChannels(std::min(channelCount() * 2, options_.maxChannels));
    channelVoice_.resize(grown, 0);
    return grown > first ? first : -1;
}

VoiceId MixerAudioBackend::play(const AudioClip& clip, const VoiceParams& params) {
    if (clip.frames() == 0) return 0;
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return 0;
    const int ch = freeChannel();
    if (ch < 0) return 0;
    // Gain and pan are set first so the sound's first buffer already has them.
    apply(ch, params);
    if (Mix_PlayChannel(ch, chunk, params.loop ? -1 : 0) < 0) return 0;
    // The remainder by ChannelSlots gives the channel back, and the serial tells apart voices that
    // use the same channel in turn. Storing the id makes the channel's previous id stale.
    const VoiceId id = serial_++ * ChannelSlots + static_cast<VoiceId>(ch);
    channelVoice_[ch] = id;
    return id;
}

void MixerAudioBackend::apply(int channel, const VoiceParams& p) {
    const float gain = std::clamp(p.gain, 0.0f, 1.0f);
    // Maps gain to the mixer's integer scale, where the maximum is 128: a gain of 0.5 becomes 64.
    Mix_Volume(channel, static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)));
    // Balance: the centre keeps both sides at full; 255/255 removes the effect altogether.
    const float pan = std::clamp(p.pan, -1.0f, 1.0f);
    const auto side = [](float v) { return static_cast<Uint8>(std::lround(255 * v)); };
    // Only the side away from the sound is lowered: pan 0.5 gives left 128 and right 255.
    Mix_SetPanning(channel, side(std::min(1.0f, 1 - pan)), side(std::min(1.0f, 1 + pan)));
}

int MixerAudioBackend::channelOf(VoiceId voice) const {
    const int ch = static_cast<int>(voice % ChannelSlots);
    // An id matches only while its channel still holds it. A sound that ended by itself leaves its
    // id there, hence the Mix_Playing test below.
    if (voice == 0 || ch >= channelCount() || channelVoice_[ch] != voice) return -1;
    return Mix_Playing(ch) ? ch : -1;
}

void MixerAudioBackend::update(VoiceId voice, const VoiceParams& params) {
    if (int ch = channelOf(voice); ch >= 0) apply(ch, params);
}

void MixerAudioBackend::stop(VoiceId voice) {
    if (int ch = channelOf(voice); ch >= 0) {
        Mix_HaltChannel(ch);
        channelVoice_[ch] = 0;
    }
}

bool MixerAudioBackend::isPlaying(VoiceId voice) const {
    return channelOf(voice) >= 0;
}

void MixerAudioBackend::collect() {
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        const Chunk& c = it->second;
        bool inUse = false;
        // Only chunks whose clip is gone need the channel scan. Mix_GetChunk can still name a
        // chunk after its sound ended, so Mix_Playing is asked too.
        if (c.clip.empty())
            for (int ch = 0; ch < channelCount() && !inUse; ++ch)
                inUse = Mix_Playing(ch) && Mix_GetChunk(ch) == c.chunk.get();
        // A clip that is gone keeps its converted copy until its last sound ends.
        if (c.clip.empty() && !inUse)
            it = chunks_.erase(it);
        else
            ++it;
    }
}

} // namespace vx
