#pragma once

#include "platform/core/Engine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx {

// The bridge to the Android activity that hosts the game, as an engine service. This desktop
// build has no Java side: the default bridge answers as a platform without an activity would
// (no player class, no current activity, no installed package) and never pretends that a call
// went through. A device build, or a test, registers a subclass before gameplay code runs.
class AndroidBridge : public EngineService {
public:
    // An argument of a call into Java.
    using Value = std::variant<bool, int32_t, int64_t, float, double, std::string>;

    // A handle to the engine's player class on the Java side; 0 is none.
    struct ClassHandle {
        int64_t id = 0;
        explicit operator bool() const { return id != 0; }
        bool operator==(const ClassHandle&) const = default;
    };

    // min-max of a version code, both ends included.
    struct VersionRange {
        int min = 0;
        int max = 0;
        bool contains(int code) const { return min <= code && code <= max; }
    };

    // The engine's bridge, the desktop one made on first use.
    static AndroidBridge& of(Engine& engine);

    // Opens a fresh handle to the player class; none off Android.
    virtual ClassHandle openPlayerClass() { return {}; }
    // Whether the class's static field "currentActivity" holds an activity.
    virtual bool hasCurrentActivity(ClassHandle) { return false; }
    // Calls the method on the current activity and drops its result; false when nothing was
    // called (no handle, no activity).
    virtual bool callOnCurrentActivity(ClassHandle, std::string_view, const std::vector<Value>&) {
        return false;
    }
    // currentActivity.getPackageManager().getPackageInfo(getPackageName(), 0).versionCode; none
    // when there is no activity or no package.
    virtual std::optional<int> packageVersionCode(ClassHandle) { return std::nullopt; }

    // Two decimal integers joined by one hyphen ("120-135"), nothing else; none for anything
    // else (empty, no hyphen, signs, spaces, other characters, values beyond int).
    static std::optional<VersionRange> parseVersionRange(std::string_view text);
};

} // namespace vx
