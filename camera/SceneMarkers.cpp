/*
 * Registers the marker components by type for scene data; only MyPlayerSet has fields to fill,
 * each under its member name.
 */
#include "camera/SceneMarkers.h"

#include "platform/assets/Registry.h"

namespace vx {

VX_COMPONENT(FitScreenCamera) {}

VX_COMPONENT(LevelParent) {}

VX_COMPONENT(MyPlayerSet) {
    t.field("AppName", &MyPlayerSet::AppName);
    t.field("Version", &MyPlayerSet::Version);
    t.field("icons", &MyPlayerSet::icons);
    t.field("VersionCode", &MyPlayerSet::VersionCode);
    t.field("PackageName", &MyPlayerSet::PackageName);
}

} // namespace vx
