#pragma once

#include "platform/assets/Codec.h"

#include <string>
#include <vector>

namespace vx {

// State dumps: an object tree as JSON, in a fixed order (objects in child order, components in
// object order, fields in registration order, keys in a fixed order), so the same state gives
// the same text. An object: name, active (its own flag), layer, tag when not "Untagged",
// transform, components (type, enabled, every registered field, and under "state" what the
// type's dump hooks add), children. References into the dumped tree are paths as in scene data;
// others are {"external": "scene/path"}, a prefab's root is {"asset": "prefabs/x"}. A dump of a
// prefab reads back as a prefab (the "state" keys are skipped when reading).
Json dumpObject(const GameObject& root);
// Several roots: references start with a root's name, as in a scene file.
Json dumpObjects(const std::vector<const GameObject*>& roots);
// {"name": scene name, "objects": [...]}; the same shape as a scene file.
Json dumpScene(const Scene& scene);
// Two-space indented text of a dump.
std::string dumpText(const Json& dump);

} // namespace vx
