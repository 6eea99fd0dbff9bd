#include "tween/XActionMngr.h"

#include "platform/assets/Registry.h"

namespace vx {

Ref<XActionMngr> XActionMngr::instance;

void XActionMngr::RunAction(const std::vector<std::unique_ptr<XActionBase>>&) {
    // The records carry no behaviour: accepting them is the whole contract.
}

void XActionMngr::onStart() {
    instance = this;
}

VX_COMPONENT(XActionMngr) {}

} // namespace vx
