#pragma once

#include "platform/audio/AudioClip.h"

#include <memory>
#include <string>

namespace vx {

// Decoders behind AudioClip::decode. Each returns null on a malformed stream, after one log line
// that names sourceName, the byte offset of the fault when the format gives one, and the fault.
std::unique_ptr<AudioClip> decodeWav(const std::string& bytes, const std::string& sourceName);
std::unique_ptr<AudioClip> decodeVorbis(const std::string& bytes, const std::string& sourceName);

} // namespace vx
