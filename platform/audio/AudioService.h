#pragma once

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"

#include <memory>
#include <vector>

namespace vx {

class AudioSource;
class AudioListener;
class RecordingAudioBackend;

enum class AudioOutput {
    // Nothing is heard; every voice is recorded (headless runs, tests).
    Recording,
    // The sound device; without one, a log line and the recording instead.
    Device,
};

struct AudioOptions {
    AudioOutput output = AudioOutput::Recording;
    MixerOptions mixer;
};

// Every sound of an engine: the voices of its audio sources, mixed for the current listener
// under one master volume and mute, on the backend chosen at construction.
class AudioService : public EngineService {
public:
    explicit AudioService(Engine& engine, AudioOptions options = {});
    ~AudioService() override;
    AudioService(const AudioService&) = delete;
    AudioService& operator=(const AudioService&) = delete;

    // The engine's service, added with the defaults (recording) when there is none yet.
    static AudioService& of(Engine& engine);

    const char* backendName() const { return backend_->name(); }
    AudioBackend& backend() { return *backend_; }
    // The recording, when that is the backend in use.
    RecordingAudioBackend* recording() const { return recording_; }

    float volume() const { return volume_; }
    void setVolume(float volume);
    // Muted voices go on at zero gain, so a looping sound is back in place on unmute.
    bool muted() const { return muted_; }
    void setMuted(bool muted);

    // A positional one-shot from a temporary object at the position, which removes itself when
    // the clip has played. Empty when there is no clip.
    Ref<AudioSource> playClipAtPoint(const Ref<AudioClip>& clip, Vector3 position,
                                     float volume = 1);
    int playingCount() const;
    void stopAll();

    AudioListener* listener() const;

    // For AudioSource and AudioListener.
    VoiceId startVoice(AudioSource& source, const AudioClip& clip, float volumeScale, bool main);
    void stopVoices(const AudioSource& source, bool mainOnly);
    bool isPlaying(const AudioSource& source) const;
    void addListener(AudioListener& listener);
    void removeListener(AudioListener& listener);

    void onAfterUpdate(Engine& engine) override;

private:
    struct Voice {
        VoiceId id;
        Ref<AudioSource> source;
        float scale;
        bool main;
        VoiceParams params;
    };
    // Gain, pan and position of a voice of the source at the given volume scale.
    void mix(const AudioSource& source, float scale, VoiceParams& params) const;
    // Pushes new gain and pan to every voice whose source, listener or master volume changed.
    void refresh();

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    RecordingAudioBackend* recording_ = nullptr;
    std::vector<Voice> voices_;
    std::vector<Ref<AudioListener>> listeners_;
    std::vector<Ref<AudioSource>> temporaries_;
    float volume_ = 1;
    bool muted_ = false;
};

} // namespace vx
