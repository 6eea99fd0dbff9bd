/*
 * Decodes sound bytes into AudioClip objects, both for Resources and for direct callers. The paths
 * meet in tryDecode, which picks the decoder and reports a fault as text. The loader hands that
 * text to the request, while load and decode log it and return null.
 */
#include "platform/audio/AudioClip.h"

#include "platform/assets/Resources.h"
#include "platform/audio/AudioDecoders.h"
#include "platform/core/Log.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vx {

namespace {
// Resources names the file in its own log line; the decoder says what and where.
std::unique_ptr<Asset> loadClip(const LoadRequest& request) {
    std::string error;
    auto clip = AudioClip::tryDecode(request.bytes, error);
    if (!clip) request.fail(error);
    return clip;
}
// Initialising these constants registers the loader. Both extensions share it because tryDecode
// goes by content, so Ogg data in a .wav file still decodes.
[[maybe_unused]] const bool wavLoader = Resources::addLoader<AudioClip>(".wav", loadClip);
[[maybe_unused]] const bool oggLoader = Resources::addLoader<AudioClip>(".ogg", loadClip);
} // namespace

AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<int16_t> samples)
    : Asset("audio"), channels_(channels), sampleRate_(sampleRate), samples_(std::move(samples)) {
    setName(std::move(name));
    // These checks come before the modulo below and keep frames() and length() from dividing by
    // zero. With 2 channels, 7 samples are then cut to 6, which is 3 frames.
    if (channels_ != 1 && channels_ != 2)
        throw std::invalid_argument("an audio clip is mono or stereo");
    if (sampleRate_ <= 0) throw std::invalid_argument("an audio clip needs a positive rate");
    // A trailing partial frame would make frames() and the backends disagree on the length.
    samples_.resize(samples_.size() - samples_.size() % channels_);
}

std::unique_ptr<AudioClip> AudioClip::load(const std::string& filePath) {
    std::ifstream in(filePath, std::ios::binary);
    if (!in) {
        Log::error("audio: cannot open " + filePath);
        return nullptr;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto clip = decode(bytes.str(), filePath);
    // Replaces the full path, which decode used for its log line, with the bare name:
    // "sounds/step.wav" becomes "step".
    if (clip) clip->setName(std::filesystem::path(filePath).stem().string());
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::decode(const std::string& bytes,
                                             const std::string& sourceName) {
    std::string error;
    auto clip = tryDecode(bytes, error);
    if (!clip) {
        Log::error("audio: " + sourceName + ": " + error);
        return nullptr;
    }
    clip->setName(sourceName);
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::tryDecode(const std::string& bytes, std::string& error) {
    // compare accepts input shorter than four bytes, which then goes to decodeWav like everything
    // else that is not Ogg.
    if (bytes.compare(0, 4, "OggS") == 0) return decodeVorbis(bytes, error);
    return decodeWav(bytes, error);
}

} // namespace vx
