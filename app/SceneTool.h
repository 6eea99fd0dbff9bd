#pragma once

#include <string>

namespace vx::app {

// Opens a scene file, runs an authoring command ("Create Chain", "Create Joints") on the object
// at objectPath (a path from a root, inactive objects included) and writes the scene back to
// the same file. Asset references in the file resolve against assetsDir (the usual asset root
// when empty). Answers 0 after writing; on any fault (unreadable file, not a scene, no such
// object, no component of it offers the command, unwritable file) answers 1 with one line on
// stderr and leaves the file as it was.
int runSceneTool(const std::string& sceneFile, const std::string& objectPath,
                 const std::string& command, const std::string& assetsDir = {});

} // namespace vx::app
