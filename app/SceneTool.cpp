/*
 * Edits a scene file from the command line by running one authoring command on one object. The
 * file is parsed and read into a template scene, the command changes that scene, and the result is
 * dumped back to JSON. The new document is loaded into a second scene as a test before anything is
 * written. Faults on the way are thrown as exceptions and turned into one stderr line and status 1
 * at the entry point.
 */
#include "app/SceneTool.h"

#include "gameplay/AuthoringCommands.h"
#include "platform/assets/Dump.h"
#include "platform/assets/Json.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneReader.h"
#include "platform/core/Engine.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vx::app {

namespace {

struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ToolError("cannot open " + path);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw ToolError("cannot read " + path);
    return text.str();
}

Json parse(const std::string& path, const std::string& text) {
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        // The parser's byte position counts from 1, so the loop walks the characters before the
        // faulty one. For a brace, a newline, two spaces and a bad x, byte is 5, four characters
        // are passed and the answer is 2:3.
        size_t line = 1, column = 1;
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw ToolError(path + ":" + std::to_string(line) + ":" + std::to_string(column) +
                        ": JSON syntax error");
    }
}

// Dump hooks add run-time state under "state"; a scene file holds none.
void stripState(Json& object) {
    // Children hold components of their own, so the function calls itself down the whole tree.
    if (object.contains("components"))
        for (Json& c : object["components"])
            c.erase("state");
    if (object.contains("children"))
        for (Json& child : object["children"])
            stripState(child);
}

// The scene in the shape it was read: "type" first when the file had one, then name, objects.
Json sceneDocument(const Json& original, const Scene& scene) {
    Json dump = dumpScene(scene);
    for (Json& root : dump["objects"])
        stripState(root);
    Json out = Json::object();
    if (original.contains("type")) out["type"] = original["type"];
    if (original.contains("name")) out["name"] = original["name"];
    out["objects"] = std::move(dump["objects"]);
    return out;
}

int countJoints(const Scene& scene) {
    return static_cast<int>(scene.findObjectsOfType<ConfigurableJoint>(true).size());
}

void run(const std::string& sceneFile, const std::string& objectPath, const std::string& command,
         const std::string& assetsDir) {
    const Json doc = parse(sceneFile, readFile(sceneFile));
    Engine engine;
    if (!assetsDir.empty()) Resources::of(engine).setRoot(assetsDir);
    // A template scene: the scene's components are data being edited, not a running game.
    auto scene = engine.createTemplateScene(doc.is_object() ? doc.value("name", "scene") : "");
    try {
        SceneReader(engine, *scene).readScene(doc);
    } catch (const LoadError& e) {
        throw ToolError(sceneFile + ": " + e.what());
    }
    GameObject* target = scene->findIncludingInactive(objectPath);
    if (!target) throw ToolError(sceneFile + ": no object '" + objectPath + "'");

    // Counted before the command runs, because it changes the scene in place and the closing
    // message reports the differences.
    const size_t objectsBefore = scene->objectCount();
    const int jointsBefore = countJoints(*scene);
    // Zero means that no component of the object took the command, so the error lists the names
    // that exist.
    if (AuthoringCommands::run(*target, command) == 0) {
        std::string known;
        for (const std::string& n : AuthoringCommands::names())
            known += (known.empty() ? "" : ", ") + ("'" + n + "'");
        throw ToolError("object '" + objectPath + "' has no component with the command '" +
                        command + "' (commands: " + known + ")");
    }
    const Json out = sceneDocument(doc, *scene);
    // What goes into the file must load again; otherwise the file keeps its old contents.
    auto check = engine.createTemplateScene("check");
    try {
        SceneReader(engine, *check).readScene(out);
    } catch (const LoadError& e) {
        throw ToolError("the changed scene would not load again (" + std::string(e.what()) + "); " +
                        sceneFile + " is unchanged");
    }
    const std::string text = dumpText(out) + "\n";
    // Written beside the file and renamed over it, so a failed write never leaves half a scene.
    const std::string temp = sceneFile + ".writing";
    {
        // The inner block closes the file before the rename. The flush pushes buffered text out
        // first, so that a full disk shows in the stream's state while the original file is still
        // untouched.
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file << text;
        file.flush();
        if (!file) {
            std::remove(temp.c_str());
            throw ToolError("cannot write " + sceneFile);
        }
    }
    if (std::rename(temp.c_str(), sceneFile.c_str()) != 0) {
        std::remove(temp.c_str());
        throw ToolError("cannot write " + sceneFile);
    }
    // The sign is printed even for growth: 12 objects before and 20 after give +8. The subtraction
    // is unsigned, and the cast to int turns a wrapped result back into a negative number when
    // objects were removed.
    std::printf("%s: %s on '%s': %+d objects, %+d joints\n", sceneFile.c_str(), command.c_str(),
                objectPath.c_str(), static_cast<int>(scene->objectCount() - objectsBefore),
                countJoints(*scene) - jointsBefore);
}

} // namespace

int runSceneTool(const std::string& sceneFile, const std::string& objectPath,
                 const std::string& command, const std::string& assetsDir) {
    // ToolError must be caught first, since it is itself a std::exception. Its messages are
    // complete as they stand, while those of other exceptions get the scene file's name put in
    // front.
    try {
        run(sceneFile, objectPath, command, assetsDir);
        return 0;
    } catch (const ToolError& e) {
        std::fprintf(stderr, "vexlorn: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vexlorn: %s: %s\n", sceneFile.c_str(), e.what());
    }
    return 1;
}

} // namespace vx::app
