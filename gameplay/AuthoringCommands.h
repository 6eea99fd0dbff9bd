#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx {

class GameObject;

// The commands that scene authors run on components while building a scene ("Create Chain"
// on a chain maker, "Create Joints" on a chain joint).
class AuthoringCommands {
public:
    AuthoringCommands() = delete;

    // Runs the command on every component of go that offers it; how many did.
    static int run(GameObject& go, std::string_view command);
    // Every command name, for help texts.
    static std::vector<std::string> names();
};

} // namespace vx
