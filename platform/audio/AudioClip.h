#pragma once

#include "platform/assets/Asset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {

// A decoded sound: signed 16-bit samples, interleaved, at the rate and channel count of the file
// it came from (mono or stereo). Backends convert to their device format once, when first played.
class AudioClip : public Asset {
public:
    AudioClip(std::string name, int channels, int sampleRate, std::vector<int16_t> samples);

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // Sample frames (one sample per channel each).
    int64_t frames() const { return static_cast<int64_t>(samples_.size()) / channels_; }
    double length() const { return static_cast<double>(frames()) / sampleRate_; }
    const std::vector<int16_t>& samples() const { return samples_; }

    // Decodes a WAV (PCM 8/16-bit) or Ogg Vorbis file, told apart by its first bytes. A file that
    // is missing or malformed gives null and one log line naming it and the fault.
    static std::unique_ptr<AudioClip> load(const std::string& filePath);
    // The same from bytes in memory; sourceName names them in the log line.
    static std::unique_ptr<AudioClip> decode(const std::string& bytes,
                                             const std::string& sourceName);
    // The same without the log line: error says what is wrong and where.
    static std::unique_ptr<AudioClip> tryDecode(const std::string& bytes, std::string& error);

private:
    int channels_;
    int sampleRate_;
    std::vector<int16_t> samples_;
};

} // namespace vx
