/*
 * Parses a RIFF/WAVE file held in memory into an AudioClip of 16-bit samples. The reader walks the
 * chunks in file order, keeps the format from the fmt chunk, skips chunks it does not know and
 * converts the first data chunk it meets. The format is validated before it is used, and the
 * sample conversion relies on those checks. A fault stores a message with its byte offset and
 * gives null.
 */
#include "platform/audio/AudioDecoders.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vx {

namespace {

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatExtensible = 0xFFFE;

struct Format {
    uint16_t tag = 0;
    int channels = 0;
    int sampleRate = 0;
    int blockAlign = 0;
    int bits = 0;
};

// Reads a RIFF/WAVE byte string; the first fault ends the parse with its offset.
class WavReader {
public:
    // Both references are kept, so the bytes and the error string must outlive the reader.
    WavReader(const std::string& bytes, std::string& error) : b_(bytes), error_(error) {}

    std::unique_ptr<AudioClip> read() {
        if (b_.size() < 12) return fail(0, "shorter than a RIFF header");
        if (b_.compare(0, 4, "RIFF") != 0) return fail(0, "not a RIFF file");
        if (b_.compare(8, 4, "WAVE") != 0) return fail(8, "RIFF form is not WAVE");
        std::optional<Format> fmt;
        size_t pos = 12;
        // A tail of fewer than 8 bytes cannot hold a chunk header; it ends the walk and leads to
        // one of the failures below the loop.
        while (pos + 8 <= b_.size()) {
            std::string_view id(b_.data() + pos, 4);
            const size_t size = u32(pos + 4);
            const size_t body = pos + 8;
            // The size is compared with what is left instead of being added to body, so a huge
            // value cannot wrap around. The loop condition keeps body within the file, so the
            // subtraction cannot wrap either.
            if (size > b_.size() - body)
                return fail(pos, "chunk '" + std::string(id) + "' of " + std::to_string(size) +
                                     " bytes runs past the end of the file");
            if (id == "fmt ") {
                fmt = readFormat(pos, body, size);
                if (!fmt) return nullptr;
            } else if (id == "data") {
                // The samples cannot be interpreted without a format, so the order of the two
                // chunks matters.
                if (!fmt) return fail(pos, "data chunk before the fmt chunk");
                return readSamples(*fmt, pos, body, size);
            }
            // Chunks are padded to an even size.
            pos = body + size + (size & 1);
        }
        if (!fmt) return fail(b_.size(), "no fmt chunk");
        return fail(b_.size(), "no data chunk");
    }

private:
    std::optional<Format> readFormat(size_t pos, size_t body, size_t size) {
        if (size < 16) {
            fail(pos, "fmt chunk shorter than 16 bytes");
            return std::nullopt;
        }
        Format f;
        f.tag = u16(body);
        f.channels = u16(body + 2);
        // A stored rate of 2^31 or more turns negative in this cast and is then caught by the
        // range check.
        f.sampleRate = static_cast<int>(u32(body + 4));
        f.blockAlign = u16(body + 12);
        f.bits = u16(body + 14);
        // The extensible header carries the real format in the first two bytes of its GUID.
        if (f.tag == FormatExtensible && size >= 40) f.tag = u16(body + 24);
        if (f.tag != FormatPcm) {
            fail(body, "format " + std::to_string(f.tag) + " is not PCM");
        } else if (f.channels != 1 && f.channels != 2) {
            fail(body + 2, std::to_string(f.channels) + " channels; only mono and stereo are read");
        } else if (f.sampleRate <= 0 || f.sampleRate > 384000) {
            fail(body + 4, "sample rate " + std::to_string(f.sampleRate) + " is out of range");
        } else if (f.bits != 8 && f.bits != 16) {
            fail(body + 14, std::to_string(f.bits) + "-bit samples; only 8 and 16 are read");
        } else if (f.blockAlign != f.channels * f.bits / 8) {
            // Getting past this test leaves a block align of 1 to 4, such as 2 * 16 / 8 = 4 for
            // 16-bit stereo, so readSamples() can divide by it.
            fail(body + 12, "block align " + std::to_string(f.blockAlign) +
                                " does not match the channels and sample size");
        } else {
            return f;
        }
        // The branches above have already stored their message through fail(); the empty result
        // tells read() to stop.
        return std::nullopt;
    }

    std::unique_ptr<AudioClip> readSamples(const Format& f, size_t pos, size_t body, size_t size) {
        if (size % f.blockAlign != 0)
            return fail(pos, "data size " + std::to_string(size) +
                                 " is not a whole number of sample frames");
        // This counts samples over both channels: 400 bytes of 16-bit stereo give 200 samples, or
        // 100 frames.
        const size_t count = size / (f.bits / 8);
        std::vector<int16_t> samples(count);
        const auto* p = reinterpret_cast<const uint8_t*>(b_.data() + body);
        // Widening to 16 bits maps byte 0 to -32768, 128 to 0 and 255 to 32512.
        if (f.bits == 8) {
            // 8-bit PCM is unsigned with its midpoint at 128.
            for (size_t i = 0; i < count; ++i)
                samples[i] = static_cast<int16_t>((p[i] - 128) * 256);
        } else {
            // The low byte comes first: 0x00 then 0x80 combine to 0x8000, which the cast makes
            // -32768.
            for (size_t i = 0; i < count; ++i)
                samples[i] = static_cast<int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        }
        return std::make_unique<AudioClip>("", f.channels, f.sampleRate, std::move(samples));
    }

    // Neither this nor u32() checks bounds; callers must first prove that the bytes at this offset
    // exist.
    uint32_t u16(size_t at) const {
        const auto* p = reinterpret_cast<const uint8_t*>(b_.data() + at);
        return p[0] | (p[1] << 8);
    }
    uint32_t u32(size_t at) const {
        const auto* p = reinterpret_cast<const uint8_t*>(b_.data() + at);
        // The top byte is made unsigned before the shift, because as an int a value of 128 or more
        // would reach the sign bit.
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    std::unique_ptr<AudioClip> fail(size_t at, const std::string& what) const {
        error_ = "malformed WAV at byte " + std::to_string(at) + ": " + what;
        return nullptr;
    }

    const std::string& b_;
    std::string& error_;
};

} // namespace

std::unique_ptr<AudioClip> decodeWav(const std::string& bytes, std::string& error) {
    return WavReader(bytes, error).read();
}

} // namespace vx
