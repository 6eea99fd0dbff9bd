#include "camera/AutoCreateInstance.h"

#include "platform/assets/Instantiate.h"
#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "util/Utils.h"

#include <vector>

namespace vx {

namespace {

// Handles, since resolving one placeholder may destroy others (those inside its object).
void runAll(const std::vector<AutoCreateInstance*>& found) {
    std::vector<Ref<AutoCreateInstance>> creators(found.begin(), found.end());
    for (const Ref<AutoCreateInstance>& c : creators)
        if (AutoCreateInstance* creator = c.get()) creator->createObjectAndDeleteSelf();
}

} // namespace

GameObject* AutoCreateInstance::createObjectAndDeleteSelf() {
    GameObject* source = instanceTemplate.get();
    if (!source) return nullptr;
    Transform& self = transform();
    if (self.isChildOf(source->transform())) return nullptr;

    GameObject* made = instantiateIn(scene(), *source, self.parent(), true);
    if (!made) return nullptr;
    Ref<GameObject> copy(made);
    made->transform().setPositionAndRotation(self.position(), self.rotation());
    made->transform().setLocalScale(self.localScale());
    runAll(made->getComponentsInChildren<AutoCreateInstance>());
    // This component goes with its object: nothing of it may be touched after this line.
    destroyImmediate(gameObject());
    return copy.get();
}

void Utils::createAllCreators(Transform& trans) {
    runAll(trans.gameObject().getComponentsInChildren<AutoCreateInstance>());
}

VX_COMPONENT(AutoCreateInstance) {
    t.field("instanceTemplate", &AutoCreateInstance::instanceTemplate);
}

} // namespace vx
