/*
 * Checks how the positions of sources and listener turn into gain and pan, as logged by the
 * recording backend. The fixture puts one listener in the scene, and tests place sources around it
 * or move either side. Gain comes from distance and rolloff, pan from the side the source is on,
 * and the spatial blend weighs both against plain unpositioned sound. Voices already playing pick
 * up movement on the next engine frame.
 */
#include "AudioTestSupport.h"
#include "EngineFixture.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioService.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/RecordingAudioBackend.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Transform.h"

using namespace vx;
using namespace vx::test;

namespace {

class SpatialAudioTest : public EngineTest {
protected:
    SpatialAudioTest() : audio(AudioService::of(*engine)), rec(*audio.recording()) {
        make("camera").addComponent<AudioListener>();
    }

    AudioSource& sourceAt(Vector3 p, float blend = 1) {
        auto& go = make("emitter");
        go.transform().setPosition(p);
        auto& s = go.addComponent<AudioSource>();
        s.spatialBlend = blend;
        return s;
    }
    // Clearing first puts the new play at index 0, and at() throws if the sound did not start.
    // Earlier events are lost, but a caller can still read this play afterwards.
    float gainOf(AudioSource& s) {
        rec.clear();
        s.playOneShot(clip.get());
        return rec.plays().at(0).gain;
    }

    AudioService& audio;
    RecordingAudioBackend& rec;
    std::unique_ptr<AudioClip> clip = beep("pop", 200); // 0.2 s
};

struct RolloffCase {
    AudioRolloff rolloff;
    float distance;
    float blend;
    float gain;
};

// Logarithmic gain is minDistance / distance with the distance held to 2..10: 2 / 8 = 0.25, and 40
// counts as 10, giving 0.2. Linear gain falls from 1 at 2 to 0 at 10, so 6 gives (10 - 6) / 8 =
// 0.5. Blend 0.5 at distance 8 gives 0.5 x 1 + 0.5 x 0.25 = 0.625.
TEST_F(SpatialAudioTest, GainFallsWithDistanceByTheRolloff) {
    const RolloffCase cases[] = {
        // minDistance 2, maxDistance 10 in every case.
        {AudioRolloff::Logarithmic, 1, 1, 1},
        {AudioRolloff::Logarithmic, 4, 1, 0.5f},
        {AudioRolloff::Logarithmic, 8, 1, 0.25f},
        {AudioRolloff::Logarithmic, 40, 1, 0.2f},
        {AudioRolloff::Linear, 2, 1, 1},
        {AudioRolloff::Linear, 6, 1, 0.5f},
        {AudioRolloff::Linear, 10, 1, 0},
        {AudioRolloff::Linear, 30, 1, 0},
        // A blend mixes the heard-everywhere gain with the positional one.
        {AudioRolloff::Logarithmic, 8, 0.5f, 0.625f},
        {AudioRolloff::Linear, 30, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.rolloff) << " at " << c.distance
                                        << " blend " << c.blend);
        auto& s = sourceAt({0, 0, c.distance}, c.blend);
        s.rolloff = c.rolloff;
        s.minDistance = 2;
        s.maxDistance = 10;
        EXPECT_NEAR(gainOf(s), c.gain, 1e-5);
    }
}

TEST_F(SpatialAudioTest, PanFollowsTheSideOfTheListenerItIsOn) {
    auto& right = sourceAt({3, 0, 0});
    right.playOneShot(clip.get());
    auto& ahead = sourceAt({0, 0, 5});
    ahead.playOneShot(clip.get());
    auto& halfLeft = sourceAt({-3, 0, 0}, 0.5f);
    halfLeft.playOneShot(clip.get());
    auto plays = rec.plays();
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_NEAR(plays[0].pan, 1, 1e-5);
    EXPECT_NEAR(plays[1].pan, 0, 1e-5);
    // Fully left would be -1; the blend of 0.5 halves it.
    EXPECT_NEAR(plays[2].pan, -0.5f, 1e-5);

    // A listener turned around hears right and left swapped.
    rec.clear();
    audio.listener()->transform().setRotation(Quaternion::euler({0, 180, 0}));
    right.playOneShot(clip.get());
    EXPECT_NEAR(rec.plays().at(0).pan, -1, 1e-4);
}

TEST_F(SpatialAudioTest, MovingSourceOrListenerUpdatesVoicesInPlay) {
    auto& s = sourceAt({0, 0, 1});
    s.clip = clip.get();
    s.loop = true;
    s.play();
    const VoiceId voice = rec.plays().at(0).voice;
    EXPECT_NEAR(rec.voice(voice)->gain, 1, 1e-5);
    s.transform().setPosition({4, 0, 0});
    engine->frame();
    // Distance 4 with the default minimum distance of 1 gives 1 / 4.
    EXPECT_NEAR(rec.voice(voice)->gain, 0.25f, 1e-5);
    EXPECT_NEAR(rec.voice(voice)->pan, 1, 1e-5);
    audio.listener()->transform().setPosition({4, 0, 2});
    engine->frame();
    // The source is now 2 units away and directly behind the listener, so the gain is 1 / 2 and
    // the pan is centred.
    EXPECT_NEAR(rec.voice(voice)->gain, 0.5f, 1e-5);
    EXPECT_NEAR(rec.voice(voice)->pan, 0, 1e-5);
}

TEST_F(SpatialAudioTest, TheLatestEnabledListenerIsHeardAndNoneMeansNoFading) {
    auto& s = sourceAt({0, 0, 4});
    auto& second = make("second camera");
    second.transform().setPosition({0, 0, 4});
    second.addComponent<AudioListener>();
    // The second listener sits on the source, so nothing fades. Once it is inactive the camera, 4
    // units away, is heard from again and the gain is 1 / 4.
    EXPECT_NEAR(gainOf(s), 1, 1e-5);
    second.setActive(false);
    EXPECT_NEAR(gainOf(s), 0.25f, 1e-5);
    destroyImmediate(*scene().find("camera"));
    EXPECT_EQ(audio.listener(), nullptr);
    EXPECT_NEAR(gainOf(s), 1, 1e-5);
    EXPECT_NEAR(rec.plays().at(0).pan, 0, 1e-5);
}

TEST_F(SpatialAudioTest, ClipAtPointPlaysThereAndRemovesItselfWhenDone) {
    Ref<AudioSource> s = audio.playClipAtPoint(clip.get(), {0, 0, 2}, 0.8f);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->transform().position(), Vector3(0, 0, 2));
    const auto play = rec.plays().at(0);
    EXPECT_NEAR(play.gain, 0.4f, 1e-5); // 0.8 at twice the default minimum distance
    EXPECT_EQ(play.position, Vector3(0, 0, 2));
    EXPECT_FLOAT_EQ(play.spatialBlend, 1);

    Ref<GameObject> go(s->gameObject());
    engine->runFrames(11); // 0.183 s: still sounding
    EXPECT_TRUE(go);
    // 13 frames make 0.217 s, past the 0.2 s clip, so the object has been removed and its Ref
    // reads empty.
    engine->runFrames(2);
    EXPECT_FALSE(go);
    EXPECT_EQ(audio.playingCount(), 0);

    // A null clip gives an empty Ref straight away, whereas the result for a clip with no frames
    // is checked after a frame has run.
    EXPECT_FALSE(audio.playClipAtPoint(nullptr, {}));
    auto silent = beep("silent", 0);
    Ref<AudioSource> nothing = audio.playClipAtPoint(silent.get(), {});
    engine->frame();
    EXPECT_FALSE(nothing); // could not start: removed all the same
}

} // namespace
