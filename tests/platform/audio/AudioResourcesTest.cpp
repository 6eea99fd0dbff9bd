/*
 * Checks that audio clips come out of the resource loader correctly, both directly and through a
 * prefab. The fixture writes a small asset tree to a temporary directory, but a test reads from it
 * only after pointing Resources at that root. Loaded assets are cached by path, so clips can be
 * compared by pointer, and log capture shows how often a failure is reported.
 */
#include "AudioTestSupport.h"
#include "EngineFixture.h"

#include "platform/assets/Instantiate.h"
#include "platform/assets/Prefab.h"
#include "platform/assets/Resources.h"
#include "platform/audio/AudioService.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/RecordingAudioBackend.h"
#include "platform/core/Log.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace vx;
using namespace vx::test;

namespace {

class AudioResourcesTest : public EngineTest {
protected:
    // The process id in the directory name keeps test processes running at the same time out of
    // each other's files. ping.wav holds 250 mono frames at 1000 Hz, so it lasts 0.25 s.
    AudioResourcesTest()
        : root(std::filesystem::temp_directory_path() /
               ("vx-audio-assets-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(root / "sounds");
        std::filesystem::create_directories(root / "prefabs");
        write("sounds/ping.wav", riff(chunk("fmt ", fmtBody(1, 1, 1000, 16)) +
                                      chunk("data", pcm16(std::vector<int16_t>(250, 100)))));
        // Cut off inside the fmt chunk.
        write("sounds/broken.wav", std::string("RIFF\x14\0\0\0WAVEfmt \x10\0\0\0", 20));
    }
    ~AudioResourcesTest() override { std::filesystem::remove_all(root); }

    // The temporary stream closes at the end of the statement, so the file is written out before a
    // test loads it. The directory must already exist, as ofstream does not create one.
    void write(const std::string& file, const std::string& bytes) {
        std::ofstream(root / file, std::ios::binary) << bytes;
    }

    std::filesystem::path root;
};

TEST_F(AudioResourcesTest, TheGameSoundsLoadByPathAndAreCached) {
    Resources& res = Resources::of(*engine);
    for (const char* path : {"sounds/click", "sounds/coin", "sounds/purchase", "sounds/win"}) {
        SCOPED_TRACE(path);
        AudioClip* clip = res.load<AudioClip>(path);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->path(), path);
        EXPECT_EQ(clip->kind(), "audio");
        EXPECT_GT(clip->length(), 0.0);
        EXPECT_EQ(res.load<AudioClip>(path), clip);
    }
}

TEST_F(AudioResourcesTest, AMalformedFileIsEmptyWithOneLineNamingFileAndFault) {
    Resources& res = Resources::of(*engine);
    res.setRoot(root);
    LogCapture log;
    EXPECT_EQ(res.load<AudioClip>("sounds/broken"), nullptr);
    EXPECT_EQ(res.load<AudioClip>("sounds/broken"), nullptr);
    ASSERT_EQ(log.entries().size(), 1u);
    // Byte 12 is where the fmt chunk starts, after RIFF, the size and WAVE at 4 bytes each; its
    // header promises 16 bytes and the file ends there.
    EXPECT_TRUE(log.contains("sounds/broken.wav: malformed WAV at byte 12")) << log.lines()[0];
    // A file that does not exist gives null too, but adds no log line.
    EXPECT_EQ(res.load<AudioClip>("sounds/nothing"), nullptr);
    EXPECT_EQ(log.entries().size(), 1u);
}

// Scene data sets every field by name, the clip by its resource path, and the source plays it
// as soon as the copy is enabled.
TEST_F(AudioResourcesTest, APrefabsAudioSourcePlaysItsClipOnAwake) {
    write("prefabs/jukebox.json", R"({
        "type": "prefab", "name": "jukebox",
        "components": [{"type": "AudioSource", "clip": {"asset": "sounds/ping"}, "volume": 0.5,
                        "loop": true, "playOnAwake": true, "spatialBlend": 0.25,
                        "rolloff": "Linear", "minDistance": 3, "maxDistance": 30}]
    })");
    Resources& res = Resources::of(*engine);
    res.setRoot(root);
    LogCapture log;
    Prefab* prefab = res.load<Prefab>("prefabs/jukebox");
    ASSERT_NE(prefab, nullptr) << (log.entries().empty() ? "" : log.lines()[0]);
    GameObject* copy = instantiate(*prefab);
    ASSERT_NE(copy, nullptr);
    auto* source = copy->getComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->clip.get(), res.load<AudioClip>("sounds/ping"));
    EXPECT_EQ(source->rolloff, AudioRolloff::Linear);
    EXPECT_FLOAT_EQ(source->maxDistance, 30);

    // No frame has run: instantiating alone started the sound. The gain is the plain volume of 0.5
    // despite the 0.25 blend, as this test adds no listener.
    auto plays = AudioService::of(*engine).recording()->plays("ping");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_TRUE(plays[0].loop);
    EXPECT_FLOAT_EQ(plays[0].gain, 0.5f);
    EXPECT_FLOAT_EQ(plays[0].spatialBlend, 0.25f);
    EXPECT_EQ(plays[0].source, "jukebox");
}

} // namespace
