#include "gameplay/AuthoringCommands.h"

#include "gameplay/ChainJoint.h"
#include "gameplay/ChainMaker.h"
#include "platform/core/GameObject.h"

namespace vx {

namespace {

template <class T> int runOn(GameObject& go) {
    // Handles: a command may add or remove components of the object.
    std::vector<Ref<T>> found;
    for (T* c : go.getComponents<T>())
        found.emplace_back(c);
    int ran = 0;
    for (const Ref<T>& r : found) {
        if (T* c = r.get()) {
            c->onCreateJoins();
            ++ran;
        }
    }
    return ran;
}

} // namespace

int AuthoringCommands::run(GameObject& go, std::string_view command) {
    // "Create Chains" is accepted as well: authors say either.
    if (command == "Create Chain" || command == "Create Chains") return runOn<ChainMaker>(go);
    if (command == "Create Joints") return runOn<ChainJoint>(go);
    return 0;
}

std::vector<std::string> AuthoringCommands::names() {
    return {"Create Chain", "Create Joints"};
}

} // namespace vx
