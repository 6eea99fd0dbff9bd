#pragma once

#include "platform/audio/AudioClip.h"

#include <memory>
#include <string>

namespace vx {

// Decoders behind AudioClip. Each returns null on a malformed stream and then sets error to the
// fault, with its byte offset where the format gives one.
std::unique_ptr<AudioClip> decodeWav(const std::string& bytes, std::string& error);
std::unique_ptr<AudioClip> decodeVorbis(const std::string& bytes, std::string& error);

} // namespace vx
