#pragma once

// The full JSON type, for sources that build or read values (codecs, loaders, tests). Headers
// that only pass values around include Codec.h, which forward-declares it.
#include <nlohmann/json.hpp>

namespace vx {
// Ordered, so files keep their key order and dumps come out the same every time.
using Json = nlohmann::ordered_json;
} // namespace vx
