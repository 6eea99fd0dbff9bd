/*
 * Stands in for a sound device by keeping a list of voices and a log of what was asked of them. A
 * voice gets its end time when it starts, and lookups treat it as playing while that end is later
 * than the injected clock. Passing the end triggers nothing by itself: the voice stays listed
 * until collect() turns it into a Finish event, so the log depends on collect() being called.
 */
#include "platform/audio/RecordingAudioBackend.h"

#include <algorithm>
#include <limits>

namespace vx {

RecordingAudioBackend::RecordingAudioBackend(std::function<double()> clock)
    : clock_(std::move(clock)) {}

VoiceId RecordingAudioBackend::play(const AudioClip& clip, const VoiceParams& params) {
    // An empty clip starts no voice and logs nothing; ids count up from 1, so 0 cannot be mistaken
    // for a voice.
    if (clip.frames() == 0) return 0;
    const double now = clock_();
    Voice v{next_++, clip.name(), params,
            params.loop ? std::numeric_limits<double>::infinity() : now + clip.length()};
    record(Event::Kind::Play, v, now);
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void RecordingAudioBackend::update(VoiceId voice, const VoiceParams& params) {
    Voice* v = find(voice);
    if (!v) return;
    // The loop flag, blend, source and end time stay as play() set them.
    v->params.gain = params.gain;
    v->params.pan = params.pan;
    v->params.position = params.position;
    record(Event::Kind::Change, *v, clock_());
}

void RecordingAudioBackend::stop(VoiceId voice) {
    // A voice past its end is left for collect(), which logs it as finished rather than stopped.
    auto it = std::find_if(voices_.begin(), voices_.end(),
                           [&](const Voice& v) { return v.id == voice && v.end > clock_(); });
    if (it == voices_.end()) return;
    record(Event::Kind::Stop, *it, clock_());
    voices_.erase(it);
}

bool RecordingAudioBackend::isPlaying(VoiceId voice) const {
    return find(voice) != nullptr;
}

void RecordingAudioBackend::collect() {
    const double now = clock_();
    std::erase_if(voices_, [&](const Voice& v) {
        if (v.end > now) return false;
        // A 2 s clip started at 1 s and collected at 3.5 s is logged at 3 s, so times in the log
        // can step backwards.
        record(Event::Kind::Finish, v, v.end);
        return true;
    });
}

std::vector<RecordingAudioBackend::Event>
RecordingAudioBackend::plays(const std::string& clip) const {
    std::vector<Event> out;
    for (const Event& e : events_)
        if (e.kind == Event::Kind::Play && (clip.empty() || e.clip == clip)) out.push_back(e);
    return out;
}

int RecordingAudioBackend::playingCount() const {
    const double now = clock_();
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.end > now; }));
}

const VoiceParams* RecordingAudioBackend::voice(VoiceId id) const {
    const Voice* v = find(id);
    // This points into voices_, so a later play(), stop() or collect() can invalidate it.
    return v ? &v->params : nullptr;
}

RecordingAudioBackend::Voice* RecordingAudioBackend::find(VoiceId id) {
    return const_cast<Voice*>(static_cast<const RecordingAudioBackend*>(this)->find(id));
}

const RecordingAudioBackend::Voice* RecordingAudioBackend::find(VoiceId id) const {
    const double now = clock_();
    for (const Voice& v : voices_)
        if (v.id == id && v.end > now) return &v;
    return nullptr;
}

void RecordingAudioBackend::record(Event::Kind kind, const Voice& v, double time) {
    events_.push_back({kind, v.id, v.clip, v.params.gain, v.params.pan, v.params.loop,
                       v.params.position, v.params.spatialBlend, v.params.source, time});
}

} // namespace vx
