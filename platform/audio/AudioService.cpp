/*
 * Keeps the list of playing voices and works out how loud and how far left or right each one
 * sounds. A source starts a voice through startVoice, which mixes its parameters and hands them to
 * the backend. After each update, onAfterUpdate drops finished voices, remixes the rest and
 * removes temporary one-shot objects that have gone silent. Volume and mute changes remix at once
 * through refresh.
 */
#include "platform/audio/AudioService.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/MixerAudioBackend.h"
#include "platform/audio/RecordingAudioBackend.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// Gain for a distance, from 0 to 1. With minDistance 1 and maxDistance 5, Linear at distance 3
// gives 1 - 2/4 = 0.5, and the other curve at distance 4 gives 1/4. The lower bound on lo keeps
// the division valid when minDistance is 0, and hi is never below lo, as clamp requires.
float attenuation(const AudioSource& s, float distance) {
    const float lo = std::max(s.minDistance, 1e-4f);
    const float hi = std::max(s.maxDistance, lo);
    if (s.rolloff == AudioRolloff::Linear) {
        // With no range to fade over, the division below would be by zero, so the sound cuts off
        // at lo.
        if (hi <= lo) return distance <= lo ? 1.0f : 0.0f;
        return 1.0f - std::clamp((distance - lo) / (hi - lo), 0.0f, 1.0f);
    }
    return lo / std::clamp(distance, lo, hi);
}

} // namespace

AudioService::AudioService(Engine& engine, AudioOptions options) : engine_(engine) {
    if (options.output == AudioOutput::Device) {
        std::string error;
        backend_ = MixerAudioBackend::open(options.mixer, error);
        if (!backend_)
            Log::warning("audio: no sound device (" + error + "); sounds are recorded, not heard");
    }
    // Also reached when the device failed to open, so backend_ is set from here on and the other
    // methods use it unchecked.
    if (!backend_) {
        auto rec = std::make_unique<RecordingAudioBackend>(
            [&engine] { return engine.time().unscaledTime(); });
        // A plain pointer for recording(); backend_ owns the object.
        recording_ = rec.get();
        backend_ = std::move(rec);
    }
}

AudioService::~AudioService() {
    // Runs while backend_ still exists, since members are destroyed only after this body.
    stopAll();
}

AudioService& AudioService::of(Engine& engine) {
    return engine.getOrAddService<AudioService>(engine);
}

void AudioService::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    refresh();
}

void AudioService::setMuted(bool muted) {
    muted_ = muted;
    refresh();
}

Ref<AudioSource> AudioService::playClipAtPoint(const Ref<AudioClip>& clip, Vector3 position,
                                               float volume) {
    if (!clip) return {};
    GameObject& go = engine_.scene().createObject("One shot audio");
    go.transform().setPosition(position);
    auto& source = go.addComponent<AudioSource>();
    source.clip = clip;
    source.volume = volume;
    source.spatialBlend = 1;
    source.play();
    // Removed by the next update that finds it silent, even when the clip could not start.
    temporaries_.emplace_back(source);
    return Ref<AudioSource>(source);
}

int AudioService::playingCount() const {
    return static_cast<int>(std::count_if(
        voices_.begin(), voices_.end(), [&](const Voice& v) { return backend_->isPlaying(v.id); }));
}

void AudioService::stopAll() {
    for (const Voice& v : voices_)
        backend_->stop(v.id);
    voices_.clear();
}

AudioListener* AudioService::listener() const {
    // Newest first; a listener that is gone or inactive is skipped, so an earlier one takes over.
    for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it)
        if (AudioListener* l = it->get(); l && l->isActiveAndEnabled()) return l;
    return nullptr;
}

void AudioService::mix(const AudioSource& source, float scale, VoiceParams& p) const {
    p.position = source.transform().position();
    p.spatialBlend = std::clamp(source.spatialBlend, 0.0f, 1.0f);
    p.pan = 0;
    float spatialGain = 1;
    // A source with no spatial blend, or a scene without a listener, keeps gain factor 1 and
    // centre pan.
    if (AudioListener* l = p.spatialBlend > 0 ? listener() : nullptr) {
        const Transform& ears = l->transform();
        // In the listener's own axes x points to its side, so x / distance below is the pan: an
        // offset of (3, 0, 4) has length 5 and pans 0.6 before blending.
        const Vector3 offset = ears.inverseTransformDirection(p.position - ears.position());
        const float distance = offset.magnitude();
        spatialGain = attenuation(source, distance);
        if (distance > 1e-5f) p.pan = std::clamp(offset.x / distance, -1.0f, 1.0f) * p.spatialBlend;
    }
    // Moves from 1 towards spatialGain by the blend: spatialGain 0.25 at blend 0.5 gives 1 - 0.75
    // × 0.5 = 0.625.
    const float blended = 1 + (spatialGain - 1) * p.spatialBlend;
    const float gain = muted_ ? 0.0f : volume_ * source.volume * scale * blended;
    p.gain = std::clamp(gain, 0.0f, 1.0f);
}

VoiceId AudioService::startVoice(AudioSource& source, const AudioClip& clip, float volumeScale,
                                 bool main) {
    VoiceParams p;
    mix(source, volumeScale, p);
    // One-shots never loop, even when their source does.
    p.loop = main && source.loop;
    p.source = source.gameObject().name();
    const VoiceId id = backend_->play(clip, p);
    // A voice that could not start has id 0 and is not kept.
    if (id != 0) voices_.push_back({id, Ref<AudioSource>(source), volumeScale, main, p});
    return id;
}

void AudioService::stopVoices(const AudioSource& source, bool mainOnly) {
    std::erase_if(voices_, [&](const Voice& v) {
        if (v.source.get() != &source || (mainOnly && !v.main)) return false;
        backend_->stop(v.id);
        return true;
    });
}

bool AudioService::isPlaying(const AudioSource& source) const {
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) {
        return v.source.get() == &source && backend_->isPlaying(v.id);
    });
}

void AudioService::addListener(AudioListener& listener) {
    // Removing first avoids duplicates and moves a listener that is enabled again to the end,
    // where listener() looks first.
    removeListener(listener);
    listeners_.emplace_back(listener);
}

void AudioService::removeListener(AudioListener& listener) {
    std::erase_if(listeners_,
                  [&](const Ref<AudioListener>& l) { return !l || l.get() == &listener; });
}

void AudioService::refresh() {
    for (Voice& v : voices_) {
        AudioSource* s = v.source.get();
        if (!s) continue;
        VoiceParams& p = v.params;
        // mix overwrites the stored parameters, so the old values are copied for the comparison
        // that spares the backend needless updates.
        const float gain = p.gain, pan = p.pan;
        const Vector3 position = p.position;
        mix(*s, v.scale, p);
        if (std::fabs(p.gain - gain) < 1e-4f && std::fabs(p.pan - pan) < 1e-4f &&
            (p.position - position).sqrMagnitude() < 1e-8f)
            continue;
        backend_->update(v.id, p);
    }
}

void AudioService::onAfterUpdate(Engine&) {
    backend_->collect();
    // A source always stops its voices when it goes; this catches one freed without hooks.
    std::erase_if(voices_, [&](const Voice& v) {
        if (!backend_->isPlaying(v.id)) return true;
        if (v.source) return false;
        backend_->stop(v.id);
        return true;
    });
    refresh();
    // Runs after ended voices have been dropped. The whole temporary object is destroyed, not just
    // its source.
    std::erase_if(temporaries_, [&](const Ref<AudioSource>& t) {
        AudioSource* s = t.get();
        if (!s) return true;
        if (isPlaying(*s)) return false;
        destroy(s->gameObject());
        return true;
    });
}

} // namespace vx
