/*
 * Tests the reward effects in Utils: coins flying between two points, a single item copied from a
 * template, and ten items starting inside a rectangle. The flying objects are children of the
 * canvas, so the tests find them there and hold them through Refs, which turn empty once an item
 * has arrived and been destroyed. Time is advanced by running the engine, and checks are placed
 * between the expected start and arrival times.
 */
#include "UiKitFixture.h"

#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "tween/Actions.h"
#include "util/Utils.h"

#include <cmath>

using namespace vx;

namespace {

class RewardTest : public test::UiKitTest {
protected:
    void SetUp() override {
        canvas = &make("Canvas", nullptr, true);
        canvas->addComponent<Canvas>();
        engine->frame();
    }
    std::vector<Transform*> flyers() const { return canvas->transform().children(); }
    // An item template of the caller's own: a local move, and a colour tween alongside.
    GameObject& itemTemplate(bool withTween = true) {
        // The template has no parent, so it is not counted by flyers(). Without an Actions
        // component a copy has nothing to move it.
        GameObject& go = make("ruby", nullptr, true);
        if (withTween) go.addComponent<Actions>().type = Actions::enType::MoveTo;
        return go;
    }
    // Distance of p from the line through a and b, in the xy plane.
    static float offLine(Vector3 p, Vector3 a, Vector3 b) {
        // The cross product of d and p - a, divided by the length of d. For a = (0, 0), b = (10,
        // 0), p = (5, 3) it is |10 x 3 - 0 x 5| / 10 = 3. The points a and b must differ in the xy
        // plane, or the length is zero.
        const Vector3 d = b - a;
        return std::abs(d.x * (p.y - a.y) - d.y * (p.x - a.x)) / std::sqrt(d.x * d.x + d.y * d.y);
    }

    GameObject* canvas = nullptr;
    const Vector3 from{100, 200, 0};
    const Vector3 to{900, 1600, 0};
};

TEST_F(RewardTest, NoCoinsForNothingOrLess) {
    for (int amount : {0, -3}) {
        int calls = 0;
        Utils::coinsFlyToPosition(amount, from, to, [&](int) { ++calls; });
        EXPECT_TRUE(flyers().empty()) << amount;
        engine->runSeconds(1.5);
        EXPECT_EQ(calls, 0) << amount;
    }
}

TEST_F(RewardTest, CoinsLeaveLastMadeFirstAndArriveInThatOrder) {
    std::vector<int> arrived;
    Utils::coinsFlyToPosition(
        3, from, to, [&](int i) { arrived.push_back(i); }, 1, 0);
    const std::vector<Transform*> coins = flyers();
    ASSERT_EQ(coins.size(), 3u);
    // Arrived coins are destroyed, so the raw pointers in coins cannot be used after time has
    // passed; the Refs can be tested.
    std::vector<Ref<Transform>> refs(coins.begin(), coins.end());
    auto moved = [&](int i) { return (refs[i]->position() - from).magnitude() > 1e-3f; };
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(moved(i)) << i;
    // Coin i waits (2 - i) x 0.05 s; sampled in the middle of each gap.
    struct Step {
        double run;
        bool m0, m1, m2;
    } steps[] = {{0.03, false, false, true}, {0.05, false, true, true}, {0.05, true, true, true}};
    // The runs add up: checks fall at 0.03, 0.08 and 0.13 s, while coins 2, 1 and 0 leave at 0,
    // 0.05 and 0.10 s.
    for (const auto& s : steps) {
        engine->runSeconds(s.run);
        EXPECT_EQ(moved(0), s.m0);
        EXPECT_EQ(moved(1), s.m1);
        EXPECT_EQ(moved(2), s.m2);
    }
    engine->runSeconds(1.0);
    EXPECT_EQ(arrived, (std::vector<int>{2, 1, 0}));
    for (const auto& r : refs)
        EXPECT_FALSE(r);
}

TEST_F(RewardTest, CoinScaleStartsAtTheGivenScaleAndEndsAtTheTemplates) {
    Utils::coinsFlyToPosition(2, from, to, {}, 2, 0);
    for (Transform* coin : flyers()) {
        EXPECT_TRUE(coin->localScale() == Vector3(2, 2, 2));
        for (Actions* a : coin->gameObject().getComponents<Actions>())
            if (a->type == Actions::enType::ScaleTo) {
                EXPECT_TRUE(a->scaleTo == Vector3(0.6f, 0.6f, 0.6f));
            }
    }
    Ref<Transform> first(flyers()[0]);
    // Coin 0 of two waits 0.05 s, then flies for 0.78 s. It must still exist, with its scale
    // nearly down from 2 to 0.6.
    engine->runSeconds(0.05 + 0.78);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->localScale().x, 0.6f, 0.05f);
}

TEST_F(RewardTest, OffsetScaleBoundsTheSidewaysBend) {
    for (float offsetScale : {0.0f, 60.0f}) {
        Utils::coinsFlyToPosition(8, from, to, {}, 1, offsetScale);
        std::vector<Ref<Transform>> coins;
        for (Transform* t : flyers())
            coins.emplace_back(t);
        // The largest distance from the straight line, over the eight coins and 60 frames. With an
        // offset scale of 0 it stays below 0.01; with 60 it must exceed 12 and may not pass 60.01.
        float most = 0;
        for (int f = 0; f < 60; ++f) {
            engine->frame();
            for (const auto& c : coins)
                if (c) most = std::max(most, offLine(c->position(), from, to));
        }
        if (offsetScale == 0) {
            EXPECT_LT(most, 0.01f);
        } else {
            EXPECT_GT(most, offsetScale * 0.2f);
            EXPECT_LE(most, offsetScale + 0.01f);
        }
        // Lets the remaining coins land, so that the next round finds only its own on the canvas.
        engine->runSeconds(1.0);
        EXPECT_TRUE(flyers().empty());
    }
}

TEST_F(RewardTest, SingleItemArrivesAfterSixTenthsAndGoesBeforeTheCallback) {
    GameObject& tmpl = itemTemplate();
    int calls = 0;
    Utils::flyRubyTo(&tmpl, {10, 20, 0}, {300, -400, 0}, [&](Actions& a) {
        ++calls;
        // When the callback runs the item is already marked for destruction and off the canvas,
        // yet the Actions passed in can still be read during the call.
        EXPECT_TRUE(a.gameObject().isDestroying());
        EXPECT_EQ(a.transform().parent(), nullptr);
    });
    ASSERT_EQ(flyers().size(), 1u);
    Ref<Transform> item(flyers()[0]);
    EXPECT_TRUE(item->localPosition() == Vector3(10, 20, 0));
    EXPECT_TRUE(item->localScale() == Vector3(1.5f, 1.5f, 1.5f));
    engine->runSeconds(0.55);
    ASSERT_TRUE(item);
    // The move is linear: 10 + 290 x 0.55 / 0.6 is about 275.8. The tolerance of 10 units is about
    // 0.02 s of travel.
    EXPECT_NEAR(item->localPosition().x, 10 + 290 * 0.55f / 0.6f, 10);
    EXPECT_EQ(calls, 0);
    engine->runSeconds(0.1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(item);
    EXPECT_TRUE(flyers().empty());
}

TEST_F(RewardTest, TenItemsFromInsideTheRectangleOneTenthApart) {
    GameObject& tmpl = itemTemplate();
    const Rect r{-200, 100, 400, 300};
    Utils::showRandomEffect(&tmpl, r, {0, 900, 0});
    const std::vector<Transform*> items = flyers();
    ASSERT_EQ(items.size(), 10u);
    std::vector<Ref<Transform>> refs;
    for (Transform* t : items) {
        const Vector3 p = t->localPosition();
        // Tested before time advances, so these are the starting positions; both edges of the
        // rectangle count as inside.
        EXPECT_TRUE(p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height);
        EXPECT_TRUE(t->localScale() == Vector3(1.5f, 1.5f, 1.5f));
        refs.emplace_back(t);
    }
    // Item i leaves at i x 0.1 s and arrives 0.5 s later.
    engine->runSeconds(0.55);
    // At 0.55 s item 0 (due at 0.5) is gone and item 1 (due at 0.6) is not. At 1.35 s the same
    // holds for items 8 (1.3) and 9 (1.4), and by 1.45 s the canvas is empty.
    EXPECT_FALSE(refs[0]);
    EXPECT_TRUE(refs[1]);
    engine->runSeconds(0.8);
    EXPECT_FALSE(refs[8]);
    EXPECT_TRUE(refs[9]);
    engine->runSeconds(0.1);
    EXPECT_TRUE(flyers().empty());
}

TEST_F(RewardTest, AnItemThatCannotFlyIsNotLeftOnTheCanvas) {
    GameObject& still = itemTemplate(false);
    LogCapture log;
    int calls = 0;
    Utils::flyRubyTo(&still, {}, {1, 1, 0}, [&](Actions&) { ++calls; });
    Utils::showRandomEffect(&still, {0, 0, 10, 10}, {});
    EXPECT_TRUE(flyers().empty());
    // Two messages for two calls: the effect for ten items does not log once per item.
    EXPECT_EQ(log.count("has no Actions"), 2);
    engine->runSeconds(1);
    EXPECT_EQ(calls, 0);
}

TEST_F(RewardTest, ACoinDestroyedInFlightNeverCallsBack) {
    std::vector<int> arrived;
    Utils::coinsFlyToPosition(2, from, to, [&](int i) { arrived.push_back(i); });
    // Coin 0 is destroyed before its first frame. Its index is never reported, and coin 1 still
    // arrives under its own index.
    destroy(flyers()[0]->gameObject());
    engine->runSeconds(1.5);
    EXPECT_EQ(arrived, std::vector<int>{1});
}

} // namespace
