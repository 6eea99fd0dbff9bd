// Sounds and haptic pulses, obeying the sound and vibration switches.
#include "util/Utils.h"

#include "data/GlobalData.h"
#include "platform/assets/Resources.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/haptics/Haptics.h"
#include "platform/ui/Canvas.h"

namespace vx {

namespace {
// Null without a canvas or without an audio source on its object; playAudio then plays nothing.
AudioSource* canvasSource() {
    Canvas* canvas = Utils::getCanvas();
    return canvas ? canvas->gameObject().getComponent<AudioSource>() : nullptr;
}

AudioClip* loadClip(const std::string& path) {
    Engine* e = Engine::current();
    return e ? Resources::of(*e).load<AudioClip>(path) : nullptr;
}
} // namespace

void Utils::playAudio(const std::string& path, bool loop, float volumn, Component* self,
                      float delay) {
    // Only a stored 1 mutes; a missing key reads 0 and plays. A delayed sound is tested here, not
    // again when its wait ends.
    if (GlobalData::intByKey(GlobalData::KEY_PLAY_SOUND, 0) == 1) return;
    if (self) {
        // The path is captured by value because the caller's string may be gone by then. Clip and
        // source are looked up when the wait ends, so a canvas replaced meanwhile does no harm.
        runDelay(
            *self,
            [path, loop, volumn] {
                AudioClip* clip = loadClip(path);
                AudioSource* src = clip ? canvasSource() : nullptr;
                if (!src) return;
                src->volume = volumn;
                src->loop = loop;
                src->playOneShot(Ref<AudioClip>(clip), volumn);
            },
            delay);
        return;
    }
    AudioClip* clip = loadClip(path);
    AudioSource* src = clip ? canvasSource() : nullptr;
    if (!src) return;
    src->loop = loop;
    // Only the looping path replaces the source's clip, so a new loop takes over from the old one
    // while one-shots leave the clip alone.
    if (!loop) {
        src->playOneShot(Ref<AudioClip>(clip), volumn);
        return;
    }
    src->volume = volumn;
    src->clip = clip;
    src->play();
}

void Utils::playAudioInPosition(const std::string& name, Vector3 position) {
    Engine* e = Engine::current();
    AudioClip* clip = loadClip(name);
    if (!e || !clip) return;
    GameObject& obj = e->scene().createObject("audio_obj");
    obj.transform().setPosition(position);
    AudioSource& src = obj.addComponent<AudioSource>();
    src.clip = clip;
    src.playOnAwake = true;
    // Heard from where it plays.
    src.spatialBlend = 1;
    src.playOneShot(Ref<AudioClip>(clip), 1);
    // The wait runs on the new source, so it is dropped if the object goes first. A clip longer
    // than 10 seconds is cut off.
    runDelay(
        src,
        [obj = Ref<GameObject>(obj)] {
            if (GameObject* o = obj.get()) destroy(*o);
        },
        10);
}

void Utils::vibrate(int type) {
    // Any value but 0 switches vibration off, unlike the sound switch: a stored 2 silences this
    // but not playAudio.
    if (GlobalData::intByKey(GlobalData::KEY_PHONE_VIBRATE, 0) != 0) return;
    Engine* e = Engine::current();
    if (!e) return;
    switch (type) {
    case 0:
        Haptics::of(*e).impact(HapticImpact::Light);
        break;
    case 1:
        Haptics::of(*e).impact(HapticImpact::Medium);
        break;
    case 2:
        Haptics::of(*e).impact(HapticImpact::Heavy);
        break;
    default:
        break;
    }
}

} // namespace vx
