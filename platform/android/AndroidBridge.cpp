/*
 * Finds the engine's bridge service and turns a text such as "120-135" into a range of version
 * codes, or nothing when it does not fit.
 */
#include "platform/android/AndroidBridge.h"

#include <charconv>

namespace vx {

AndroidBridge& AndroidBridge::of(Engine& engine) {
    return engine.getOrAddService<AndroidBridge>();
}

namespace {

std::optional<int> parseDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // from_chars alone would take a leading minus, so "-5" has to be refused here.
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // 2147483648 is all digits but overflows int, which ec reports.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<AndroidBridge::VersionRange> AndroidBridge::parseVersionRange(std::string_view text) {
    size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::optional<int> min = parseDecimal(text.substr(0, dash));
    std::optional<int> max = parseDecimal(text.substr(dash + 1));
    if (!min || !max) return std::nullopt;
    return VersionRange{*min, *max};
}

} // namespace vx
