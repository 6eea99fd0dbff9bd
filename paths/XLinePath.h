#pragma once

#include "paths/PathOverlay.h"
#include "paths/XLiner.h"
#include "platform/core/Component.h"

#include <vector>

namespace vx {

// A polyline through the positions of its object's children, in child order.
class XLinePath final : public Component {
public:
    // The children's local positions instead of their world positions.
    bool useLocalPosition = false;

    const char* typeName() const override { return "XLinePath"; }
    void onStart() override { init(); }

    // Builds the polyline once; later calls do nothing.
    void init();
    // Builds it again from the current children (inactive ones included).
    void updateChildToLinePath();
    // Replaces every child with one point object per point (local positions, on layer), closes
    // the loop through a point pulled toward this object's origin and back to the first point,
    // and rebuilds the polyline.
    void createAllChildrenByPoints(const std::vector<Vector3>& points, int layer = 0);
    // Destroys every child at once and empties the polyline.
    void resetPath();
    float getTotalLength() const { return _liner.getTotoalLength(); }
    Vector3 calculatePosition(float t, Vector3 defaltValue) const {
        return _liner.getPosition(t, defaltValue);
    }
    const XLiner& liner() const { return _liner; }
    bool isInitialized() const { return _initialized; }

    // A wire sphere at every child and a line from each child back to the one before it.
    void drawEditorOverlay(PathOverlay& out) const;

private:
    void addChild(Vector3 pos, int layer);

    XLiner _liner;
    bool _initialized = false;
};

} // namespace vx
