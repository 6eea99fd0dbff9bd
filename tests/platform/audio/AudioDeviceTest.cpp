#include "AudioTestSupport.h"
#include "EngineFixture.h"

#include "platform/audio/AudioService.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/MixerAudioBackend.h"
#include "platform/audio/RecordingAudioBackend.h"
#include "platform/core/Log.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace vx;
using namespace vx::test;

namespace {

// Picks SDL's audio driver for one test; the silent "dummy" driver stands in for a real device.
class AudioDriver {
public:
    explicit AudioDriver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }
    ~AudioDriver() { unsetenv("SDL_AUDIODRIVER"); }
};

class AudioDeviceTest : public EngineTest {
protected:
    AudioService& openDevice(MixerOptions mixer = {}) {
        return engine->addService(
            std::make_unique<AudioService>(*engine, AudioOptions{AudioOutput::Device, mixer}));
    }
    AudioSource& source() {
        auto& s = make("speaker").addComponent<AudioSource>();
        s.playOnAwake = false;
        return s;
    }
    std::unique_ptr<AudioClip> tone = beep("tone", 50);     // 0.05 s
    std::unique_ptr<AudioClip> drone = beep("drone", 2000); // 2 s
};

TEST_F(AudioDeviceTest, AMissingDeviceFallsBackToTheRecordingWithOneLine) {
    AudioDriver driver("no-such-driver");
    LogCapture log;
    auto& audio = openDevice();
    EXPECT_STREQ(audio.backendName(), "recording");
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_TRUE(log.contains("audio: no sound device")) << log.entries()[0].message;

    // Everything still works, recorded.
    source().playOneShot(tone.get());
    ASSERT_NE(audio.recording(), nullptr);
    EXPECT_EQ(audio.recording()->plays("tone").size(), 1u);
    engine->runFrames(10);
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST_F(AudioDeviceTest, OneDevicePerProcessASecondEngineRecords) {
    AudioDriver driver("dummy");
    auto& first = openDevice();
    ASSERT_STREQ(first.backendName(), "sdl_mixer");
    Engine other;
    LogCapture log;
    auto& second = other.addService(
        std::make_unique<AudioService>(other, AudioOptions{AudioOutput::Device, {}}));
    EXPECT_STREQ(second.backendName(), "recording");
    EXPECT_EQ(log.count("already open"), 1);
    engine->makeCurrent();
}

TEST_F(AudioDeviceTest, OverlappingSoundsGetChannelsOnDemand) {
    AudioDriver driver("dummy");
    auto& audio = openDevice({44100, 1024, 4, 64});
    ASSERT_STREQ(audio.backendName(), "sdl_mixer");
    auto& mixer = static_cast<MixerAudioBackend&>(audio.backend());
    EXPECT_EQ(mixer.channelCount(), 4);

    auto& s = source();
    for (int i = 0; i < 40; ++i)
        s.playOneShot(drone.get(), 0.1f);
    EXPECT_EQ(audio.playingCount(), 40);
    EXPECT_EQ(mixer.channelCount(), 64);
    // At the ceiling the next sound cannot start, and says so by not playing.
    for (int i = 0; i < 30; ++i)
        s.playOneShot(drone.get(), 0.1f);
    EXPECT_EQ(audio.playingCount(), 64);
    s.stop();
    EXPECT_EQ(audio.playingCount(), 0);
}

TEST_F(AudioDeviceTest, SoundsOnTheDeviceEndByThemselvesUnlessLooping) {
    AudioDriver driver("dummy");
    auto& audio = openDevice();
    ASSERT_STREQ(audio.backendName(), "sdl_mixer");
    auto& shot = source();
    auto& looping = source();
    looping.clip = tone.get();
    looping.loop = true;
    looping.play();
    shot.playOneShot(tone.get());
    EXPECT_TRUE(shot.isPlaying());
    // The device plays in real time: wait for the 0.05 s clip, with room for a slow machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (shot.isPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(shot.isPlaying());
    EXPECT_TRUE(looping.isPlaying());
    engine->frame();
    EXPECT_EQ(audio.playingCount(), 1);
}

// Shutting down mid-sound: the scene's sources go first, then the device. Under the sanitizers
// this also shows the device never reads a freed clip.
TEST_F(AudioDeviceTest, ShutdownWithSoundsPlayingIsClean) {
    for (const char* driverName : {"dummy", "no-such-driver"}) {
        SCOPED_TRACE(driverName);
        AudioDriver driver(driverName);
        engine = std::make_unique<Engine>();
        openDevice();
        auto& s = source();
        s.clip = drone.get();
        s.loop = true;
        s.play();
        s.playOneShot(drone.get());
        AudioService::of(*engine).playClipAtPoint(drone.get(), {1, 2, 3});
        engine->runFrames(3);
        auto doomed = beep("doomed", 4000);
        s.playOneShot(doomed.get());
        doomed.reset(); // the clip goes while its sound plays
        engine->runFrames(3);
        engine.reset();
        // The device is free again for whoever comes next.
        EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
    }
}

} // namespace
