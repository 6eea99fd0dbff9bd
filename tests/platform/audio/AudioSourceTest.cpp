/*
 * Exercises how an audio source starts, changes and stops its voices, observed through the
 * recording backend instead of a sound device. Calls on a source end up as recorded events, and
 * the tests read those events or the gain of a live voice. Sound time advances with engine frames
 * of 1/60 s, so a clip ends once enough frames have run. A new source volume needs a frame to
 * reach playing voices, while muting, stopping and deactivating take effect at once.
 */
#include "AudioTestSupport.h"
#include "EngineFixture.h"

#include "platform/audio/AudioService.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/RecordingAudioBackend.h"
#include "platform/core/Transform.h"

using namespace vx;
using namespace vx::test;
using Kind = RecordingAudioBackend::Event::Kind;

namespace {

class AudioSourceTest : public EngineTest {
protected:
    // rec is taken from audio, and members initialise in declaration order, so audio must stay
    // declared above rec.
    AudioSourceTest() : audio(AudioService::of(*engine)), rec(*audio.recording()) {}

    // playOnAwake is turned off so that re-enabling a source, as one test does, starts nothing by
    // itself.
    AudioSource& source(const char* name = "speaker") {
        auto& s = make(name).addComponent<AudioSource>();
        s.playOnAwake = false;
        return s;
    }
    int count(Kind kind, const std::string& clip) const {
        int n = 0;
        for (const auto& e : rec.events())
            n += e.kind == kind && e.clip == clip;
        return n;
    }

    AudioService& audio;
    RecordingAudioBackend& rec;
    std::unique_ptr<AudioClip> tick = beep("tick", 100); // 0.1 s
    std::unique_ptr<AudioClip> song = beep("song", 500); // 0.5 s
};

TEST_F(AudioSourceTest, OneShotsOverlapEachOtherAndTheSourcesOwnClip) {
    auto& s = source();
    s.clip = song.get();
    s.play();
    s.playOneShot(tick.get(), 0.5f);
    engine->runFrames(3); // 0.05 s
    s.playOneShot(tick.get(), 1.0f);
    EXPECT_EQ(rec.playingCount(), 3);
    EXPECT_EQ(audio.playingCount(), 3);
    EXPECT_TRUE(s.isPlaying());

    // Each one-shot lasts its clip from its own start.
    engine->runFrames(4); // 0.117 s: the first tick is over, the second not
    // The first tick ran from 0 to 0.1 s; the second started at 0.05 s and ends at 0.15 s, so it
    // and the song remain.
    EXPECT_EQ(count(Kind::Finish, "tick"), 1);
    EXPECT_EQ(rec.playingCount(), 2);
    engine->runFrames(30); // 0.617 s: everything is over
    EXPECT_EQ(count(Kind::Finish, "tick"), 2);
    EXPECT_EQ(count(Kind::Finish, "song"), 1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(audio.playingCount(), 0);

    const auto ticks = rec.plays("tick");
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_FLOAT_EQ(ticks[0].gain, 0.5f);
    EXPECT_NEAR(ticks[1].time, 3.0 / 60, 1e-6);
    EXPECT_EQ(ticks[1].source, "speaker");
}

TEST_F(AudioSourceTest, PlayReplacesTheSourcesClipButLeavesOneShots) {
    auto& s = source();
    s.loop = true;
    s.clip = song.get();
    s.play();
    s.playOneShot(tick.get());
    s.clip = tick.get();
    s.play();
    // play() stops the voice of the previous clip even though s.clip already points to another
    // one.
    EXPECT_EQ(count(Kind::Stop, "song"), 1);
    EXPECT_EQ(rec.playingCount(), 2); // the new clip and the one-shot
    // Unlike play(), stop() ends the one-shots as well.
    s.stop();
    EXPECT_EQ(rec.playingCount(), 0);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, LoopKeepsPlayingUntilStopped) {
    auto& s = source();
    s.clip = tick.get();
    s.loop = true;
    s.play();
    engine->runFrames(120); // twenty clip lengths
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(count(Kind::Finish, "tick"), 0);
    EXPECT_TRUE(rec.plays("tick")[0].loop);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    ASSERT_EQ(count(Kind::Stop, "tick"), 1);
    EXPECT_NEAR(rec.events().back().time, 2.0, 1e-4);

    // One-shots never loop, whatever the source says.
    s.playOneShot(tick.get());
    EXPECT_FALSE(rec.plays("tick").back().loop);
}

struct VolumeCase {
    float sourceVolume, scale, master;
    float gain;
};

// Clamping to 0..1 comes after the whole product: volume 2 with master 0.25 gives 0.5, where
// clamping the volume first would give 0.25. A scale of 3 ends at 1 and a volume of -1 at 0.
TEST_F(AudioSourceTest, GainIsSourceVolumeTimesScaleTimesMasterClamped) {
    const VolumeCase cases[] = {
        {1, 1, 1, 1}, {0.5f, 1, 1, 0.5f},  {0.5f, 0.5f, 1, 0.25f}, {0.8f, 0.5f, 0.5f, 0.2f},
        {1, 3, 1, 1}, {2, 1, 0.25f, 0.5f}, {-1, 1, 1, 0},          {1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceVolume << " x " << c.scale << " x " << c.master);
        // Without this, plays from earlier rounds would still be recorded and the size check below
        // would fail from the second case on.
        rec.clear();
        audio.setVolume(c.master);
        auto& s = source();
        s.volume = c.sourceVolume;
        s.playOneShot(tick.get(), c.scale);
        ASSERT_EQ(rec.plays().size(), 1u);
        EXPECT_NEAR(rec.plays()[0].gain, c.gain, 1e-6);
    }
}

TEST_F(AudioSourceTest, VolumeChangesReachVoicesAlreadyPlaying) {
    auto& s = source();
    s.clip = song.get();
    s.loop = true;
    s.play();
    s.playOneShot(tick.get(), 0.5f);
    s.volume = 0.5f;
    engine->frame();
    ASSERT_GE(rec.events().size(), 4u);
    // Events 0 and 1 are the two starts, so the changes follow at 2 and 3. The one-shot keeps its
    // own scale: volume 0.5 x scale 0.5 = 0.25.
    const auto& loopChange = rec.events()[2];
    const auto& shotChange = rec.events()[3];
    EXPECT_EQ(loopChange.kind, Kind::Change);
    EXPECT_FLOAT_EQ(loopChange.gain, 0.5f);
    EXPECT_EQ(shotChange.kind, Kind::Change);
    EXPECT_FLOAT_EQ(shotChange.gain, 0.25f);
    // Nothing changed since: no more updates.
    const size_t before = rec.events().size();
    engine->frame();
    EXPECT_EQ(rec.events().size(), before);
}

TEST_F(AudioSourceTest, MuteSilencesEveryVoiceAndUnmuteBringsTheLoopBack) {
    auto& s = source();
    s.clip = song.get();
    s.loop = true;
    s.volume = 0.7f;
    s.play();
    audio.setMuted(true);
    s.playOneShot(tick.get());
    // No frame runs in this test: muting reaches the playing loop at once, and a one-shot started
    // while muted begins at gain 0.
    EXPECT_EQ(rec.voice(rec.plays("song")[0].voice)->gain, 0.0f);
    EXPECT_EQ(rec.plays("tick")[0].gain, 0.0f);
    EXPECT_TRUE(s.isPlaying()); // the loop goes on, silently

    audio.setMuted(false);
    EXPECT_FLOAT_EQ(rec.voice(rec.plays("song")[0].voice)->gain, 0.7f);
    EXPECT_EQ(rec.events().back().kind, Kind::Change);
}

TEST_F(AudioSourceTest, DisabledOrDestroyedSourcesFallSilent) {
    auto& a = source("a");
    a.clip = song.get();
    a.loop = true;
    a.play();
    a.playOneShot(tick.get());
    a.gameObject().setActive(false);
    EXPECT_EQ(rec.playingCount(), 0);
    EXPECT_EQ(count(Kind::Stop, "song") + count(Kind::Stop, "tick"), 2);
    // An inactive source does not start anything.
    a.play();
    a.playOneShot(tick.get());
    EXPECT_EQ(rec.plays().size(), 2u);

    auto& b = source("b");
    b.clip = song.get();
    b.play();
    b.setEnabled(false);
    EXPECT_FALSE(b.isPlaying());
    b.setEnabled(true);
    b.play();
    // The checks wait for a frame after destroy(), unlike setActive(false) above, which silenced
    // the voices at once.
    destroy(b.gameObject());
    engine->frame();
    EXPECT_EQ(rec.playingCount(), 0);
    EXPECT_EQ(audio.playingCount(), 0);
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysEachTimeTheSourceIsEnabled) {
    auto& go = make("jingle");
    // The object is inactive while the source is added, so the clip can be set before the first
    // enable; otherwise there would be nothing to play at that moment. playOnAwake keeps its
    // default, which is on.
    go.setActive(false);
    auto& s = go.addComponent<AudioSource>();
    s.clip = tick.get();
    EXPECT_EQ(rec.plays().size(), 0u);
    go.setActive(true);
    EXPECT_EQ(rec.plays("tick").size(), 1u);
    go.setActive(false);
    go.setActive(true);
    EXPECT_EQ(rec.plays("tick").size(), 2u);
}

TEST_F(AudioSourceTest, AClipDestroyedWhilePlayingLeavesNothingDangling) {
    auto& s = source();
    s.clip = song.get();
    s.play();
    // Destroying the clip empties s.clip but does not cut the voice: it still finishes after its
    // 0.5 s, which is 30 of the 40 frames run below.
    song.reset();
    EXPECT_TRUE(s.clip.empty());
    s.play(); // no clip any more: nothing new starts
    engine->runFrames(40);
    EXPECT_EQ(rec.plays().size(), 1u);
    EXPECT_EQ(count(Kind::Finish, "song"), 1);
}

TEST_F(AudioSourceTest, EmptyClipsAndNullClipsPlayNothing) {
    auto& s = source();
    auto silent = beep("silent", 0);
    s.playOneShot(silent.get());
    s.playOneShot(nullptr);
    s.play();
    EXPECT_TRUE(rec.events().empty());
    EXPECT_FALSE(s.isPlaying());
}

} // namespace
