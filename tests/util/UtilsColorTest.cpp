/*
 * Tests the parts of Utils that need no engine: colours to and from hex text, blending through
 * HSV, palettes by index, the walk around a grid's border and the value per level. Most tests run
 * a table of inputs and expected results, with a trace naming the failing row where the values
 * alone would not. The one piece of shared state is Utils::s_offset_index, which the palette test
 * changes and puts back.
 */
#include "util/Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vx;

namespace {

void expectColorNear(Color actual, Color expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

TEST(UtilsColor, ColorToHexRoundsHalvesToEvenAndDoesNotClamp) {
    struct Case {
        Color in;
        const char* hex;
    };
    // Each channel is multiplied by 255, rounded and written with at least two digits. 0.5 gives
    // 127.5 and rounds to 128, or 80. 2 gives 510, or 1FE, which takes three digits, and -1
    // appears as its 32-bit pattern.
    const Case cases[] = {
        {{1, 0, 0.5f, 1}, "FF0080FF"},
        {{0, 0, 0, 0}, "00000000"},
        // 2.5 -> 2, 126.5 -> 126, 3.5 -> 4
        {{2.5f / 255, 126.5f / 255, 3.5f / 255, 1}, "027E04FF"},
        {{2, 0, 0, 1}, "1FE0000FF"},
        {{-1.0f / 255, 0, 0, 1}, "FFFFFFFF0000FF"},
        // Out of any integer's range: saturated rather than undefined.
        {{NAN, 0, 0, 1}, "000000FF"},
        {{1e12f, 0, 0, 1}, "7FFFFFFF0000FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utils::ColorToHex(c.in), c.hex) << c.hex;
}

TEST(UtilsColor, HexToColorParsesSixOrEightDigitsAfterAnOptionalPrefix) {
    struct Case {
        const char* hex;
        Color expected;
    };
    const Color black = Color::black();
    // A bad digit turns the whole result black: "ff00g0" does not keep the red that was already
    // readable.
    const Case cases[] = {
        {"ff0018", {1, 0, 24 / 255.0f, 1}},
        {"FF0018", {1, 0, 24 / 255.0f, 1}},
        {"0x00B8FF", {0, 184 / 255.0f, 1, 1}},
        {"0X00b8ff", {0, 184 / 255.0f, 1, 1}},
        {"11223380", {17 / 255.0f, 34 / 255.0f, 51 / 255.0f, 128 / 255.0f}},
        {"0x11223380", {17 / 255.0f, 34 / 255.0f, 51 / 255.0f, 128 / 255.0f}},
        // Seven digits: the seventh is not an alpha.
        {"1122338", {17 / 255.0f, 34 / 255.0f, 51 / 255.0f, 1}},
        // Past the eighth, characters are ignored, whatever they are.
        {"11223380zz", {17 / 255.0f, 34 / 255.0f, 51 / 255.0f, 128 / 255.0f}},
        {"", black},
        {"fff", black},
        {"ff001", black},
        // The length is tested before the prefix goes: six characters, four digits left.
        {"0xff00", black},
        {"ff00g0", black},
        {"ff0018g0", black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        expectColorNear(Utils::HexToColor(c.hex), c.expected, 1e-6f);
    }
}

// The member order is the order of the numbers in each included row. Alpha is not in the table;
// the test sets it to 1 on both sides.
struct HsvRow {
    float a[3], b[3];
    float t;
    float expected[3];
};

// HSV interpolations computed with Python's colorsys (make_hsv_table.py).
const HsvRow hsvTable[] = {
#include "HsvTable.inc"
};

TEST(UtilsColor, LerpColorHsvAgreesWithAnIndependentConversion) {
    for (const HsvRow& row : hsvTable) {
        Color a{row.a[0], row.a[1], row.a[2], 1};
        Color b{row.b[0], row.b[1], row.b[2], 1};
        SCOPED_TRACE(Utils::ColorToHex(a) + " -> " + Utils::ColorToHex(b) + " at " +
                     std::to_string(row.t));
        expectColorNear(Utils::lerpColorHSV(a, b, row.t),
                        {row.expected[0], row.expected[1], row.expected[2], 1});
    }
}

TEST(UtilsColor, LerpColorHsvClampsTAndBlendsAlphaLinearly) {
    Color a{1, 0, 0, 0.2f}, b{0, 0, 1, 1};
    expectColorNear(Utils::lerpColorHSV(a, b, -3), a);
    expectColorNear(Utils::lerpColorHSV(a, b, 7), b);
    // 0.2 + 0.25 * (1 - 0.2) = 0.4.
    EXPECT_NEAR(Utils::lerpColorHSV(a, b, 0.25f).a, 0.4f, 1e-6f);
    // Hue goes the long way, 0 -> 2/3 through green, never through magenta.
    expectColorNear(Utils::lerpColorHSV(a, b, 0.5f), {0, 1, 0, 0.6f});
}

TEST(UtilsColor, GradualColorRunsFromYellowThroughGreenToPurple) {
    expectColorNear(Utils::getGradulColor(0), Utils::HexToColor("FFFC00"));
    expectColorNear(Utils::getGradulColor(1), Utils::HexToColor("9600FF"));
    // The hues of the ends are about 59.3 and 275.3 degrees, with their middle at 167.3. That lies
    // between green at 120 and cyan at 180, so green is full and blue is 47.3 / 60 = 0.788.
    expectColorNear(Utils::getGradulColor(0.5f), {0, 1, 0.788235f, 1});
}

TEST(UtilsColor, PalettesByIndex) {
    struct Case {
        int offset, idx;
        const char* hex; // null: opaque black
    };
    // The rows repeat every four steps of offset plus index, and the remainder keeps its sign. 5
    // and 2 - 1 both land on 1, and -4 lands on 0, but -1 and 2 - 3 land on -1, which has no
    // colour and gives black.
    const Case byIndex[] = {
        {0, 0, "ec4243"},  {0, 3, "ff00ea"}, {0, 5, "00B8FF"},  {0, 8, "ec4243"}, {0, -1, nullptr},
        {0, -4, "ec4243"}, {2, 1, "ff00ea"}, {2, -1, "00B8FF"}, {2, -3, nullptr},
    };
    for (const Case& c : byIndex) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " index " << c.idx);
        Utils::s_offset_index = c.offset;
        expectColorNear(Utils::colorByIndex(c.idx),
                        c.hex ? Utils::HexToColor(c.hex) : Color::black(), 0);
    }
    // The offset is static, so leaving it at 2 would shift the colours for whatever runs later in
    // the same process.
    Utils::s_offset_index = 0;

    // Presets stop at the ends instead of repeating: 7 gives the colour of 4 and -2 that of 0.
    const std::pair<int, const char*> presets[] = {
        {0, "8CFF3D"}, {2, "0054ff"}, {4, "8400ff"}, {7, "8400ff"}, {-2, "8CFF3D"}};
    for (auto [index, hex] : presets)
        expectColorNear(Utils::getPresetColorByIndex(index), Utils::HexToColor(hex), 0);
}

TEST(UtilsGrid, LoopSquareCircleWalksTheBorderCounterClockwise) {
    struct Case {
        int width, height;
        bool cap;
        std::vector<Vector2> points;
    };
    // The walk starts at minus half the size, rounded toward zero: width 3 spans -1 to 1, width 4
    // spans -2 to 1. A border has 2 * (width + height) - 4 points, 8 for 3 x 3 and none for 1 x 1.
    // With cap set the starting point comes once more and closes the ring.
    const Case cases[] = {
        {3, 3, false, {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}},
        {3,
         3,
         true,
         {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}},
        {4, 2, false, {{-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {0, 0}, {-1, 0}, {-2, 0}}},
        {2, 2, false, {{-1, -1}, {0, -1}, {0, 0}, {-1, 0}}},
        {1, 1, false, {}},
        {1, 1, true, {{0, 0}}},
        {0, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " cap " << c.cap);
        std::vector<Vector2> got;
        Utils::loopSquareCircle(
            c.width, c.height, [&](Vector2 p) { got.push_back(p); }, c.cap);
        // Stops here on a mismatch, since the loop below indexes both lists by the same counter.
        ASSERT_EQ(got.size(), c.points.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.points[i].x) << "call " << i;
            EXPECT_EQ(got[i].y, c.points[i].y) << "call " << i;
        }
    }
    // An empty callback has to be accepted; the call only needs to return.
    Utils::loopSquareCircle(3, 3, {}, true);
}

TEST(UtilsGrid, ValueByLevelRisesTowardTheCeiling) {
    // Each level covers a tenth of what is left to the ceiling: 10, then 10 + 9 = 19, which is 100
    // * (1 - 0.9^level). At level 200 the rest is below the tolerance.
    const std::pair<int, float> cases[] = {{0, 0}, {1, 10}, {2, 19}, {10, 65.13216f}, {200, 100}};
    for (auto [level, expected] : cases)
        EXPECT_NEAR(Utils::getValueByLevel(0, 100, level), expected, 1e-3f) << "level " << level;
    // It also runs downward when the second value is the smaller one: 50 + (10 - 50) * 0.1 = 46.
    EXPECT_NEAR(Utils::getValueByLevel(50, 10, 1), 46, 1e-4f);
}

} // namespace
