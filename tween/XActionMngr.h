#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector.h"

#include <memory>
#include <vector>

namespace vx {

// An action queue with its action records. It keeps the last instance that reached its first
// frame; running a list of records has no effect, and nothing fills them yet.
class XActionMngr : public Component {
public:
    struct XActionBase {
        virtual ~XActionBase() = default;
        float duration = 0;
        float time = 0;
    };
    struct XMoveToAction : XActionBase {
        Vector3 start, end;
    };
    struct XRotateToAction : XActionBase {
        Vector3 start, end;
    };
    struct XScaleToAction : XActionBase {
        Vector3 start, end;
    };

    // The last XActionMngr that reached its first frame; empty once it is destroyed.
    static Ref<XActionMngr> instance;

    const char* typeName() const override { return "XActionMngr"; }

    void RunAction(const std::vector<std::unique_ptr<XActionBase>>& actions);

    void onStart() override;
};

} // namespace vx
