/*
 * Supplies shuffled indices, time stamps, path and file helpers, animation times and calls into
 * the Android activity. The helpers are largely independent, and most report failure as zero,
 * false or an empty string; sharedRandom throws instead. The Android functions first need a
 * running engine, then a player class handle, and only then query the package or call the
 * activity. The one handle kept between calls is s_class.
 */
#include "util/Utils.h"

#include "platform/animation/Animator.h"
#include "platform/assets/Resources.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace vx {

namespace {

// n / unit to the nearest integer, halves to even (the integer quotient alone would cut down).
int64_t roundDiv(int64_t n, int64_t unit) {
    // Division cuts toward zero, so a negative n leaves a negative remainder; the step below turns
    // that into a floor. For -7 / 2, q goes from -3 to -4 and r from -1 to 1. The unit must be
    // positive.
    int64_t q = n / unit;
    int64_t r = n % unit;
    if (r < 0) {
        r += unit;
        --q;
    }
    // A tie moves up only from an odd quotient: 5 / 2 stays at 2, while 7 / 2 goes from 3 to 4.
    if (2 * r > unit || (2 * r == unit && q % 2 != 0)) ++q;
    return q;
}

} // namespace

// This is the same generator that randomPositionInRect draws from, so a shuffle shifts the random
// positions that follow it.
Random& Utils::sharedRandom() {
    Engine* engine = Engine::current();
    if (!engine)
        throw std::logic_error(
            "Utils: shuffles draw from the engine's generator, and no engine is running");
    return engine->random();
}

// Starts from 0 to count - 1 and shuffles that same list six times, each pass working on the order
// the last one left. A count of zero or less starts from an empty list.
std::vector<int> Utils::RandomIndexArray(int count) {
    std::vector<int> list;
    for (int i = 0; i < count; ++i)
        list.push_back(i);
    for (int pass = 0; pass < 6; ++pass)
        shufflePass(list);
    return list;
}

// Rounds to the nearest unit, so the stamp can be up to half a unit ahead of the clock: 1,500,000
// ns gives 2 ms.
int64_t Utils::GetTimeStamp(bool use_seconds) {
    using namespace std::chrono;
    int64_t ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return roundDiv(ns, use_seconds ? 1'000'000'000 : 1'000'000);
}

std::string Utils::findNameFromUrl(std::string_view) {
    return {};
}

std::string Utils::findExtNameFromUrl(std::string_view url) {
    size_t dot = url.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(url.substr(dot + 1));
}

// A backslash counts only when the path has no forward slash: "a/b\c" gives "a". A path without a
// separator comes back unchanged.
std::string Utils::backDir(std::string_view path) {
    size_t cut = path.rfind('/');
    if (cut == std::string_view::npos) cut = path.rfind('\\');
    return std::string(cut == std::string_view::npos ? path : path.substr(0, cut));
}

std::string Utils::documentFilePath(int doc_id) {
    std::string dataPath;
    if (Engine* engine = Engine::current())
        dataPath = Resources::of(*engine).root().generic_string();
    // A root given with a trailing slash names the same folder.
    while (dataPath.size() > 1 && dataPath.back() == '/')
        dataPath.pop_back();
    // Documents sits beside the root folder, not in it: "/data/app/" loses its slash above,
    // backDir leaves "/data", and id 3 gives "/data/Documents/doc_3". Had the slash stayed,
    // backDir would have removed only that. An id of -1 asks for the folder itself.
    std::string path = backDir(dataPath) + "/Documents";
    if (doc_id != -1) path += "/doc_" + std::to_string(doc_id);
    return path;
}

int64_t Utils::getFileSize(const std::string& filename) {
    std::error_code ec;
    // Missing files and directories give 0, the same as an empty file. The error-code overloads
    // keep file system errors from throwing, and the second check covers a file that vanishes
    // between the two calls.
    if (!std::filesystem::is_regular_file(filename, ec)) return 0;
    uintmax_t size = std::filesystem::file_size(filename, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

float Utils::getAnimationClipLength(const Animator* animator, std::string_view stateName) {
    if (!animator || stateName.empty()) return 0;
    const AnimatorController* controller = animator->runtimeAnimatorController.get();
    const AnimationClip* clip = controller ? controller->findClip(stateName) : nullptr;
    return clip ? clip->length : 0;
}

float Utils::getCurrentAnimationTime(const Animator* animator) {
    if (!animator) return 0;
    AnimatorStateInfo info = animator->getCurrentAnimatorStateInfo(0);
    // Whole loops are dropped from the normalized time: 2.25 in a state 2 seconds long gives 0.5.
    // Exactly 1.0 wraps to 0.
    return info.length * std::fmod(info.normalizedTime, 1.0f);
}

void Utils::callMainActivityJavaFunction(std::string_view name,
                                         const std::vector<AndroidBridge::Value>& args) {
    Engine* engine = Engine::current();
    if (!engine) return;
    AndroidBridge& bridge = AndroidBridge::of(*engine);
    // Opened on first use and then reused; a failed open leaves it unset, so the next call tries
    // again.
    if (!s_class) s_class = bridge.openPlayerClass();
    if (s_class && bridge.hasCurrentActivity(s_class))
        bridge.callOnCurrentActivity(s_class, name, args);
}

int Utils::GetAppVersionCode() {
    Engine* engine = Engine::current();
    if (!engine) return 0;
    AndroidBridge& bridge = AndroidBridge::of(*engine);
    // A fresh handle on every call; s_class belongs to the activity calls.
    AndroidBridge::ClassHandle playerClass = bridge.openPlayerClass();
    if (!playerClass) return 0;
    // A version that cannot be read gives 0, like a missing engine or class.
    return bridge.packageVersionCode(playerClass).value_or(0);
}

bool Utils::isIncludeVersion(std::string_view str) {
    // The text is parsed first, so a malformed range is refused without touching the bridge.
    std::optional<AndroidBridge::VersionRange> range = AndroidBridge::parseVersionRange(str);
    if (!range) return false;
    Engine* engine = Engine::current();
    if (!engine) return false;
    AndroidBridge& bridge = AndroidBridge::of(*engine);
    AndroidBridge::ClassHandle playerClass = bridge.openPlayerClass();
    // Without an installed package there is no version to lie in any range.
    std::optional<int> code = playerClass ? bridge.packageVersionCode(playerClass) : std::nullopt;
    return code && range->contains(*code);
}

} // namespace vx
