#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vx {

class GameObject;

// A placeholder in a scene that a copy of instanceTemplate replaces on request
// (Utils::createAllCreators runs every placeholder of a tree).
class AutoCreateInstance final : public Component {
public:
    Ref<GameObject> instanceTemplate;

    const char* typeName() const override { return "AutoCreateInstance"; }

    // Puts a copy of the template where the placeholder is (its parent, world position and
    // rotation, local scale), resolves the placeholders inside the copy, destroys the
    // placeholder's object at once and returns the copy. Without a template, or with a template
    // that contains this placeholder (its copy would hold a placeholder for itself, without
    // end), nothing changes and the answer is null.
    GameObject* createObjectAndDeleteSelf();
};

} // namespace vx
