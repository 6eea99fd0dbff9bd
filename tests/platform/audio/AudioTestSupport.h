/*
 * Builds clips in memory and WAV files byte by byte for the audio tests. Bodies from fmtBody and
 * pcm16 are wrapped by chunk, and riff puts the file header around the joined chunks; numbers are
 * written low byte first.
 */
#pragma once

#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx::test {

// A mono clip at 1000 Hz, so its length in seconds is frames / 1000.
inline std::unique_ptr<AudioClip> beep(const std::string& name, int frames) {
    return std::make_unique<AudioClip>(name, 1, 1000, std::vector<int16_t>(frames, 8000));
}

inline void putU16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void putU32(std::string& s, uint32_t v) {
    putU16(s, v & 0xFFFF);
    putU16(s, v >> 16);
}
inline std::string chunk(const std::string& id, const std::string& body) {
    std::string s = id;
    putU32(s, static_cast<uint32_t>(body.size()));
    s += body;
    // Odd bodies get a padding byte that the size field leaves out: a 3-byte body has size 3 but
    // takes 4 bytes.
    if (body.size() & 1) s += '\0';
    return s;
}
inline std::string fmtBody(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits,
                           uint32_t align = 0) {
    // Zero asks for the natural frame size, such as 2 channels x 16 bits / 8 = 4 bytes; another
    // value is written as given.
    if (align == 0) align = channels * bits / 8;
    std::string s;
    putU16(s, tag);
    putU16(s, channels);
    putU32(s, rate);
    putU32(s, rate * align);
    putU16(s, align);
    putU16(s, bits);
    return s;
}
// RIFF/WAVE around the given chunks.
inline std::string riff(const std::string& chunks) {
    std::string s = "RIFF";
    // The extra 4 bytes are the WAVE tag that follows the size.
    putU32(s, static_cast<uint32_t>(chunks.size() + 4));
    return s + "WAVE" + chunks;
}
inline std::string pcm16(const std::vector<int16_t>& samples) {
    std::string s;
    for (int16_t v : samples)
        putU16(s, static_cast<uint16_t>(v));
    return s;
}

} // namespace vx::test
