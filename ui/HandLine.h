#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vx {

class RectTransform;

// A drag line: while the primary pointer is held, line is stretched from anchor1 (where the
// pointer went down) to anchor2 (where it is). line's pivot must sit at its left end.
class HandLine final : public Component {
public:
    // Scene, else the children "point1", "point2" and "line".
    Ref<RectTransform> anchor1;
    Ref<RectTransform> anchor2;
    Ref<RectTransform> line;

    const char* typeName() const override { return "HandLine"; }
    void onStart() override;
    void onUpdate() override;

    // Shows or hides both markers and the line.
    void setAnchorVisabled(bool visibaled);

private:
    void stretchLine();
};

} // namespace vx
