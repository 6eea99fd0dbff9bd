/*
 * Registers the test components under the names that scene data uses for their fields and
 * messages, and owns the journal that HookProbe writes its hooks to.
 */
#include "TestComponents.h"

#include "platform/assets/Json.h"
#include "platform/assets/Registry.h"

namespace assettest {
std::vector<std::string>& journal() {
    // Built on the first call and shared by all callers; entries pile up until a caller clears
    // them.
    static std::vector<std::string> j;
    return j;
}
} // namespace assettest

using namespace assettest;

VX_COMPONENT(assettest::Flower) {
    t.field("top", &Flower::top);
    t.field("size", &Flower::size);
    t.field("tint", &Flower::tint);
}

VX_COMPONENT(assettest::Spawner) {
    t.field("prefab", &Spawner::prefab);
    t.field("notes", &Spawner::notes);
    t.field("any", &Spawner::any);
    t.field("points", &Spawner::points);
    t.field("outside", &Spawner::outside);
    t.field("mode", &Spawner::mode);
}

VX_COMPONENT(assettest::Panel) {
    t.message("onBtnClicked", &Panel::onBtnClicked);
    t.message("onAdd", &Panel::onAdd);
}

VX_COMPONENT(assettest::Clicker) {
    t.field("clicked", &Clicker::clicked);
}

VX_COMPONENT(assettest::HookProbe) {}

VX_COMPONENT(assettest::Ticker) {
    t.field("step", &Ticker::step);
    // ticks is running state and not a registered field, so this hook is what puts it into dumps.
    t.dump([](const Ticker& c, vx::Json& out, vx::WriteContext&) { out["ticks"] = c.ticks; });
}
