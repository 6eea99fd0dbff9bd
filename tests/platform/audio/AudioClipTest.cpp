/*
 * Checks that AudioClip turns WAV and Ogg Vorbis bytes into interleaved 16-bit samples, or into
 * null plus one log line that names the fault. The WAV inputs are assembled in memory by nesting
 * fmtBody or pcm16 data in chunk and chunks in riff, so a case can spoil one field and leave the
 * rest valid. Those tables feed decode directly; load is covered with a temporary file and with
 * the game's own sounds. Each decode under test for errors gets a fresh LogCapture, so its line
 * count belongs to that input alone.
 */
#include "AudioTestSupport.h"

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace vx;
using namespace vx::test;

namespace {

// A file that cannot be opened gives an empty string, not an error, so the caller has to check for
// that. Binary mode keeps the bytes unchanged.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct GoodWav {
    const char* label;
    std::string bytes;
    int channels;
    int rate;
    // Expected output after widening to 16 bits, with channels interleaved: {1, -1, 300, -300} in
    // stereo is two frames.
    std::vector<int16_t> samples;
};

TEST(AudioClipDecode, ReadsPcmLayouts) {
    std::string ext = fmtBody(0xFFFE, 1, 8000, 16);
    // The 22 bytes counted here are the 2 of valid bits, the 4 of channel mask and the 16 of the
    // GUID, whose first two bytes are the sub-format.
    putU16(ext, 22);                // extension size
    putU16(ext, 16);                // valid bits
    putU32(ext, 4);                 // channel mask
    putU16(ext, 1);                 // sub-format: PCM
    ext += std::string(14, '\x01'); // rest of the GUID
    const std::vector<GoodWav> cases = {
        {"16-bit mono",
         riff(chunk("fmt ", fmtBody(1, 1, 44100, 16)) +
              chunk("data", pcm16({0, 32767, -32768, -2}))),
         1,
         44100,
         {0, 32767, -32768, -2}},
        {"16-bit stereo",
         riff(chunk("fmt ", fmtBody(1, 2, 22050, 16)) + chunk("data", pcm16({1, -1, 300, -300}))),
         2,
         22050,
         {1, -1, 300, -300}},
        // Unsigned bytes around 128, widened to the full 16-bit range.
        {"8-bit mono",
         riff(chunk("fmt ", fmtBody(1, 1, 11025, 8)) +
              chunk("data", std::string("\x80\xff\x00", 3))),
         1,
         11025,
         {0, 127 * 256, -128 * 256}},
        // An odd-sized chunk is padded; the reader must skip the pad byte to find "data".
        {"odd chunk before data",
         riff(chunk("fmt ", fmtBody(1, 1, 8000, 16)) + chunk("LIST", "abc") +
              chunk("data", pcm16({7, 8}))),
         1,
         8000,
         {7, 8}},
        {"extensible PCM", riff(chunk("fmt ", ext) + chunk("data", pcm16({5}))), 1, 8000, {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        auto clip = AudioClip::decode(c.bytes, "t.wav");
        ASSERT_TRUE(clip);
        EXPECT_TRUE(log.entries().empty());
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->sampleRate(), c.rate);
        EXPECT_EQ(clip->samples(), c.samples);
        // Samples are divided by channels to get frames, then by rate: the stereo case is 4 / 2 /
        // 22050, about 0.00009 seconds. Leaving out the channels would double it.
        EXPECT_DOUBLE_EQ(clip->length(),
                         static_cast<double>(c.samples.size()) / c.channels / c.rate);
        EXPECT_EQ(clip->kind(), "audio");
    }
}

struct BadWav {
    const char* label;
    std::string bytes;
    const char* expected; // part of the one log line: where and what
};

// The byte numbers follow from the layout: 12 bytes of RIFF header and 8 of chunk header put the
// fmt body at 20, so channels sit at 22, rate at 24, block align at 32 and bits at 34. After that
// 16-byte body the next chunk starts at 36.
TEST(AudioClipDecode, MalformedFilesGiveNullAndOneLineNamingTheFault) {
    const std::string fmt16 = chunk("fmt ", fmtBody(1, 1, 8000, 16));
    std::string overlong = riff(fmt16 + chunk("data", pcm16({1, 2})));
    // The data chunk starts at 36 and its little-endian size follows the 4-byte tag, so byte 40 is
    // the lowest byte of the size; 0x40 is 64.
    overlong[40] = '\x40'; // data chunk claims 64 bytes, has 4
    const std::vector<BadWav> cases = {
        {"empty", "", "at byte 0: shorter than a RIFF header"},
        {"not RIFF", "RIFX" + std::string(40, '\0'), "at byte 0: not a RIFF file"},
        {"not WAVE", std::string("RIFF\x04\0\0\0AVI ", 12), "at byte 8: RIFF form"},
        {"chunk past the end", overlong, "at byte 36: chunk 'data' of 64 bytes runs past"},
        {"no fmt", riff(chunk("LIST", "ab")), "no fmt chunk"},
        {"no data", riff(fmt16), "at byte 36: no data chunk"},
        {"data before fmt", riff(chunk("data", pcm16({1})) + fmt16),
         "at byte 12: data chunk before the fmt chunk"},
        {"float samples", riff(chunk("fmt ", fmtBody(3, 1, 8000, 32)) + chunk("data", "abcd")),
         "at byte 20: format 3 is not PCM"},
        {"24-bit", riff(chunk("fmt ", fmtBody(1, 1, 8000, 24)) + chunk("data", "abc")),
         "at byte 34: 24-bit samples"},
        {"three channels", riff(chunk("fmt ", fmtBody(1, 3, 8000, 16)) + chunk("data", "ab")),
         "at byte 22: 3 channels"},
        {"zero rate", riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + chunk("data", "ab")),
         "at byte 24: sample rate 0"},
        {"bad block align", riff(chunk("fmt ", fmtBody(1, 2, 8000, 16, 2)) + chunk("data", "ab")),
         "at byte 32: block align 2"},
        {"short fmt", riff(chunk("fmt ", "abcd") + chunk("data", "ab")),
         "at byte 12: fmt chunk shorter"},
        {"partial frame", riff(chunk("fmt ", fmtBody(1, 2, 8000, 16)) + chunk("data", "abcdef")),
         "at byte 36: data size 6 is not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        EXPECT_EQ(AudioClip::decode(c.bytes, "bad.wav"), nullptr);
        // Stops the test before entry 0 is read from an empty log.
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
        EXPECT_EQ(log.count("bad.wav: malformed WAV"), 1) << log.entries()[0].message;
        EXPECT_TRUE(log.contains(c.expected)) << log.entries()[0].message;
    }
}

TEST(AudioClipDecode, LoadsFilesByPathAndNamesThemByStem) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    const auto dir =
        std::filesystem::temp_directory_path() / ("vx-audio-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "ping.wav", std::ios::binary)
            << riff(chunk("fmt ", fmtBody(1, 1, 8000, 16)) + chunk("data", pcm16({1, 2, 3})));
    }
    // The stream that wrote the file was a temporary and has already closed, so load sees the
    // complete file.
    auto clip = AudioClip::load((dir / "ping.wav").string());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "ping");
    EXPECT_EQ(clip->frames(), 3);

    LogCapture log;
    EXPECT_EQ(AudioClip::load((dir / "missing.wav").string()), nullptr);
    EXPECT_EQ(log.count("missing.wav"), 1);
    std::filesystem::remove_all(dir);
}

TEST(AudioClipDecode, ReadsOggVorbisAndRejectsACutStream) {
    const std::string ogg =
        readFile(std::filesystem::path(VX_SOURCE_DIR) / "tests/platform/audio/data/tone.ogg");
    // Tells a missing or unreadable sample file apart from a decoder fault.
    ASSERT_FALSE(ogg.empty());
    auto clip = AudioClip::decode(ogg, "tone.ogg");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->sampleRate(), 22050);
    // At 22050 Hz, 0.2 seconds is 4410 frames, and the tolerance allows about 220 either way.
    EXPECT_NEAR(clip->length(), 0.2, 0.01);
    const auto& s = clip->samples();
    EXPECT_GT(*std::max_element(s.begin(), s.end()), 4000); // the tone is there, not silence

    // The last cut keeps every page whole but drops the one that ends the stream.
    for (size_t cut : {size_t{40}, ogg.size() / 2, ogg.size() * 9 / 10, ogg.rfind("OggS")}) {
        SCOPED_TRACE(cut);
        LogCapture log;
        // A stream cut short must be refused outright, not returned as a shorter clip. With
        // rfind("OggS") the cut falls exactly where the last page begins.
        EXPECT_EQ(AudioClip::decode(ogg.substr(0, cut), "cut.ogg"), nullptr);
        EXPECT_EQ(log.count("cut.ogg: malformed Ogg Vorbis"), 1);
        EXPECT_EQ(log.entries().size(), 1u);
    }
}

// The game's own sounds: present, readable, short, small, and neither silent nor clipped.
TEST(AudioClipDecode, GameSoundsAreShortCleanWavs) {
    const auto dir = std::filesystem::path(VX_SOURCE_DIR) / "assets/sounds";
    for (const char* name : {"click", "coin", "purchase", "win"}) {
        SCOPED_TRACE(name);
        const auto path = dir / (std::string(name) + ".wav");
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_LT(std::filesystem::file_size(path), 100u * 1024);
        auto clip = AudioClip::load(path.string());
        ASSERT_TRUE(clip);
        EXPECT_GT(clip->length(), 0.02);
        EXPECT_LT(clip->length(), 1.5);
        // Largest distance from zero in either direction. The samples are widened to int first, so
        // -32768 counts as 32768 and fails the upper limit below.
        int peak = 0;
        for (int16_t v : clip->samples())
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        // Full scale is 32767, so the peak must reach about a quarter of it and still stay short
        // of the top.
        EXPECT_GT(peak, 8000);
        EXPECT_LT(peak, 32000);
        // Starts and ends near zero, so playing it never clicks.
        EXPECT_LT(std::abs(clip->samples().front()), 1000);
        EXPECT_LT(std::abs(clip->samples().back()), 1000);
    }
}

} // namespace
