/*
 * Parses action scripts from JSON text and checks the resulting action list, or the message left
 * in the error string when parsing fails. Actions come out sorted by time, so the tests index them
 * by sorted position, not by their place in the text.
 */
#include "app/Script.h"

#include <gtest/gtest.h>

using vx::app::Script;
using vx::app::ScriptAction;

namespace {

TEST(ScriptTest, ParsesEveryActionKindInTimeOrder) {
    std::string err;
    // The dump is written first but, at 5, ends up last. The key and the axis share time 4 and are
    // expected in written order.
    auto s = Script::parse(R"({"actions": [
        {"at": 5, "dump": "after-buy"},
        {"at": 1.5, "click": "btn_bee"},
        {"at": 2, "tap": [540, 1400]},
        {"at": 3, "set_text": {"button": "btn_set_coins", "text": "500"}},
        {"at": 3.5, "set_text": {"path": "Canvas/a/edtbox", "text": "7"}},
        {"at": 4, "key": "Fire1"},
        {"at": 4, "axis": {"Horizontal": 1.0, "for": 0.5}}]})",
                           err);
    ASSERT_TRUE(s) << err;
    ASSERT_EQ(s->actions.size(), 7u);
    using K = ScriptAction::Kind;
    std::vector<K> kinds;
    for (auto& a : s->actions)
        kinds.push_back(a.kind);
    EXPECT_EQ(kinds,
              (std::vector<K>{K::Click, K::Tap, K::SetText, K::SetText, K::Key, K::Axis, K::Dump}));
    EXPECT_EQ(s->actions[1].point.y, 1400);
    EXPECT_TRUE(s->actions[3].targetIsPath);
    // An axis action keeps the axis name in text and its "for" value in duration.
    EXPECT_EQ(s->actions[5].text, "Horizontal");
    EXPECT_DOUBLE_EQ(s->actions[5].duration, 0.5);
}

TEST(ScriptTest, ErrorsNameThePlace) {
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"{\"actions\": [\n  {\"at\": 1, \"click\": \"a\"}\n  {\"at\": 2}]}", "line 3, column 3"},
        {R"({"actions": [{"click": "a"}]})", "action 0: needs a number \"at\""},
        {R"({"actions": [{"at": 1, "tap": [1]}]})", "\"tap\" needs [x, y]"},
        {R"({"actions": [{"at": 1, "jump": 2}]})", "needs one of"},
        {R"([1, 2])", "\"actions\" array"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(Script::parse(c.text, err)) << c.text;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
    std::string err;
    EXPECT_FALSE(Script::load("/nonexistent/script.json", err));
    EXPECT_NE(err.find("cannot read"), std::string::npos);
}

} // namespace
