/*
 * Turns an Ogg Vorbis file held in memory into an AudioClip of interleaved 16-bit samples. The
 * page structure is checked before the decoder opens the bytes, then the channel count and rate
 * are checked before the samples are pulled out block by block. On a fault the result is null and
 * error holds the reason.
 */
#include "platform/audio/AudioDecoders.h"

#include <climits>
#include <cstdint>
#include <memory>

// The library is linked; only its declarations are wanted here.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace vx {

namespace {

// The null result lets decodeVorbis() set the message and leave in one statement; checkPages()
// uses it for the message alone.
std::unique_ptr<AudioClip> fail(std::string& error, const std::string& what) {
    error = "malformed Ogg Vorbis stream: " + what;
    return nullptr;
}

// Walks the Ogg pages: each must be whole, and the last one must close the stream, so a file cut
// short is caught even where the decoder would quietly stop early.
bool checkPages(const std::string& b, std::string& error) {
    const auto* p = reinterpret_cast<const uint8_t*>(b.data());
    size_t pos = 0;
    uint8_t lastFlags = 0;
    while (pos < b.size()) {
        const std::string at = " at byte " + std::to_string(pos);
        if (b.size() - pos < 27 || b.compare(pos, 4, "OggS") != 0) {
            fail(error, "no page header" + at);
            return false;
        }
        // Byte 26 counts the entries of the size table that follows the 27-byte fixed header, and
        // the body length is their sum. Two entries of 255 and 10 make a page of 27 + 2 + 265 =
        // 294 bytes.
        const size_t segments = p[pos + 26];
        if (b.size() - pos < 27 + segments) {
            fail(error, "page" + at + " runs past the end of the file");
            return false;
        }
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += p[pos + 27 + i];
        // The check above proved that the header and table fit, so this unsigned subtraction
        // cannot wrap.
        if (b.size() - pos - 27 - segments < body) {
            fail(error, "page" + at + " runs past the end of the file");
            return false;
        }
        lastFlags = p[pos + 5];
        pos += 27 + segments + body;
    }
    // Bit 0x04 of the header flags marks the last page of a stream. Empty input skips the loop
    // with lastFlags still 0, so it fails here too.
    if (!(lastFlags & 0x04)) {
        fail(error, "no end-of-stream page at byte " + std::to_string(pos));
        return false;
    }
    return true;
}

struct CloseVorbis {
    void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};

} // namespace

std::unique_ptr<AudioClip> decodeVorbis(const std::string& bytes, std::string& error) {
    // The decoder takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail(error, "file too large");
    if (!checkPages(bytes, error)) return nullptr;
    int code = 0;
    std::unique_ptr<stb_vorbis, CloseVorbis> v(
        stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()), &code, nullptr));
    if (!v) return fail(error, "cannot open (decoder error " + std::to_string(code) + ")");
    const stb_vorbis_info info = stb_vorbis_get_info(v.get());
    if (info.channels != 1 && info.channels != 2)
        return fail(error,
                    std::to_string(info.channels) + " channels; only mono and stereo are read");
    if (info.sample_rate == 0 || info.sample_rate > 384000)
        return fail(error, "sample rate " + std::to_string(info.sample_rate));

    std::vector<int16_t> samples;
    std::vector<short> block(4096 * info.channels);
    for (;;) {
        // The size passed in counts shorts over both channels, while the result counts frames:
        // 1000 stereo frames fill 2000 shorts of block. Zero can mean the end or a fault, which
        // the error code after the loop tells apart.
        const int frames = stb_vorbis_get_samples_short_interleaved(
            v.get(), info.channels, block.data(), static_cast<int>(block.size()));
        if (frames <= 0) break;
        samples.insert(samples.end(), block.begin(), block.begin() + frames * info.channels);
    }
    // Codes below "unexpected end of file" are not faults of the stream.
    if (int e = stb_vorbis_get_error(v.get()); e >= VORBIS_unexpected_eof)
        return fail(error, "decoding stopped (decoder error " + std::to_string(e) + ")");
    return std::make_unique<AudioClip>("", info.channels, static_cast<int>(info.sample_rate),
                                       std::move(samples));
}

} // namespace vx
