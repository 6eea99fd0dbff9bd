/*
 * Checks how "min-max" version texts are parsed, through a table of good and bad inputs, and what
 * the bridge answers when no Android activity stands behind it. The bridge is reached through an
 * engine, so the second test builds an Engine first.
 */
#include "EngineFixture.h"

#include "platform/android/AndroidBridge.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

TEST(AndroidBridgeTest, VersionRanges) {
    struct Case {
        const char* text;
        bool ok;
        int min, max;
    };
    const Case cases[] = {
        {"120-135", true, 120, 135},
        {"0-0", true, 0, 0},
        {"7-3", true, 7, 3}, // empty range, still two integers
        {"2147483647-2147483647", true, 2147483647, 2147483647},
        {"", false, 0, 0},
        {"120", false, 0, 0},
        {"-5-10", false, 0, 0},
        {"1-2-3", false, 0, 0},
        {"1 -2", false, 0, 0},
        {"a-b", false, 0, 0},
        {"1-", false, 0, 0},
        {"-1", false, 0, 0},
        {"+1-2", false, 0, 0},
        {"2147483648-1", false, 0, 0},
    };
    for (const Case& c : cases) {
        auto r = AndroidBridge::parseVersionRange(c.text);
        ASSERT_EQ(r.has_value(), c.ok) << c.text;
        // A refused text has no range to compare, so the min and max in such rows are filler.
        if (!r) continue;
        EXPECT_EQ(r->min, c.min) << c.text;
        EXPECT_EQ(r->max, c.max) << c.text;
    }
    AndroidBridge::VersionRange range{10, 20};
    EXPECT_TRUE(range.contains(10));
    EXPECT_TRUE(range.contains(20));
    EXPECT_FALSE(range.contains(21));
}

TEST(AndroidBridgeTest, TheDesktopBridgeReportsNoActivity) {
    Engine engine;
    AndroidBridge& bridge = AndroidBridge::of(engine);
    // Two calls for one engine must give the same object, not a new bridge each time.
    EXPECT_EQ(&bridge, &AndroidBridge::of(engine));
    AndroidBridge::ClassHandle player = bridge.openPlayerClass();
    EXPECT_FALSE(player);
    EXPECT_FALSE(bridge.hasCurrentActivity(player));
    EXPECT_FALSE(bridge.callOnCurrentActivity(player, "finish", {}));
    EXPECT_FALSE(bridge.packageVersionCode(player).has_value());
}

} // namespace
