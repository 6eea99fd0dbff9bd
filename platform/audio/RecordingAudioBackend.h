#pragma once

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace vx {

// Plays nothing and remembers everything: for headless runs, tests, and machines without a sound
// device. A voice lasts its clip's length on the given clock (forever when looping).
class RecordingAudioBackend : public AudioBackend {
public:
    struct Event {
        enum class Kind { Play, Change, Stop, Finish };
        Kind kind;
        VoiceId voice;
        std::string clip;
        float gain;
        float pan;
        bool loop;
        Vector3 position;
        float spatialBlend;
        std::string source;
        // Clock seconds; a Finish carries the moment the clip ran out.
        double time;
    };

    explicit RecordingAudioBackend(std::function<double()> clock);

    const char* name() const override { return "recording"; }
    VoiceId play(const AudioClip& clip, const VoiceParams& params) override;
    void update(VoiceId voice, const VoiceParams& params) override;
    void stop(VoiceId voice) override;
    bool isPlaying(VoiceId voice) const override;
    void collect() override;

    const std::vector<Event>& events() const { return events_; }
    // Plays of the named clip so far.
    std::vector<Event> plays(const std::string& clip = {}) const;
    int playingCount() const;
    // Current params of a playing voice; null when it is not playing.
    const VoiceParams* voice(VoiceId id) const;
    void clear() { events_.clear(); }

private:
    struct Voice {
        VoiceId id;
        std::string clip;
        VoiceParams params;
        double end; // infinity when looping
    };
    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;
    void record(Event::Kind kind, const Voice& v, double time);

    std::function<double()> clock_;
    std::vector<Voice> voices_;
    std::vector<Event> events_;
    VoiceId next_ = 1;
};

} // namespace vx
