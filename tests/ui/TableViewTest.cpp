/*
 * Tests a list that builds its items through callbacks and stacks them inside a scroll view's
 * content. The table must first be initialised, by a frame or by init(), to know its scroll view.
 * Then updateItems() uses the count, height and create callbacks to replace the items and sets the
 * content height to their sum, while refreshItems() runs the update callback on items already
 * built. The fixture records created indexes and updates so that the two paths can be told apart.
 */
#include "UiKitFixture.h"

#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ScrollRect.h"
#include "ui/TableView.h"

using namespace vx;

namespace {

class TableViewTest : public test::UiKitTest {
protected:
    void SetUp() override {
        GameObject& canvas = make("Canvas", nullptr, true);
        canvas.addComponent<Canvas>();
        list = &make("list", &canvas.transform(), true);
        scroll = &list->addComponent<ScrollRect>();
        content = &contentUnder(*list);
        scroll->content = content;
        table = &list->addComponent<TableView>();
    }
    // Stretched along the top edge, growing downwards.
    RectTransform& contentUnder(GameObject& parent) {
        auto& rt =
            static_cast<RectTransform&>(make("content", &parent.transform(), true).transform());
        // Both anchors lie on the parent's top edge, so the vertical size delta is the height
        // itself. The pivot at y = 1 keeps the top fixed while the height changes.
        rt.setAnchors({0, 1}, {1, 1});
        rt.setPivot({0.5f, 1});
        rt.setSizeDelta({0, 0});
        return rt;
    }
    // Items named by index, heights from the table.
    void useHeights(std::vector<int> heights) {
        // The lambdas hold their own copies of heights, because the table calls them after this
        // method has returned.
        table->setCallback(
            [this, heights](TableView&) { return static_cast<int>(heights.size()); },
            [heights](TableView&, int idx) { return heights[static_cast<size_t>(idx)]; },
            [this](TableView&, int idx) {
                created.push_back(idx);
                GameObject& go = make(("item_" + std::to_string(idx)).c_str(), nullptr, true);
                // Hung from the content's top edge, as list items are, so that the
                // content growing below them leaves them in place.
                auto& rt = static_cast<RectTransform&>(go.transform());
                rt.setAnchors({0.5f, 1}, {0.5f, 1});
                rt.setPivot({0.5f, 1});
                // Deliberately out of place: the table must overwrite x and y but keep z, so the
                // first item ends at (0, 0, 5).
                rt.setLocalPosition({40, 70, 5});
                return &go;
            },
            [this](TableView&, Transform& item, int idx) {
                updated.push_back(item.gameObject().name() + "@" + std::to_string(idx));
            });
    }
    std::vector<Transform*> liveItems() const {
        std::vector<Transform*> out;
        // Items replaced by a rebuild stay among the children until their destruction is carried
        // out, so those already marked are left out.
        for (Transform* t : content->children())
            if (!t->gameObject().isDestroying()) out.push_back(t);
        return out;
    }

    GameObject* list = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    TableView* table = nullptr;
    std::vector<int> created;
    std::vector<std::string> updated;
};

TEST_F(TableViewTest, ItemsStackDownByTheirHeightsAndTheContentTakesTheSum) {
    useHeights({100, 50, 80});
    engine->frame();
    table->updateItems();
    EXPECT_EQ(created, (std::vector<int>{0, 1, 2}));
    const std::vector<Transform*> items = liveItems();
    ASSERT_EQ(items.size(), 3u);
    // Each item starts where the heights before it end: 0, then -100, then -100 - 50 = -150. The
    // three heights add up to 230.
    const float ys[] = {0, -100, -150};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->gameObject().name(), "item_" + std::to_string(i));
        EXPECT_TRUE(items[i]->localPosition() == Vector3(0, ys[i], 5)) << i;
    }
    EXPECT_FLOAT_EQ(content->rect().height, 230);
    // Building does not run the update callback; that is left to refreshItems().
    EXPECT_TRUE(updated.empty());
}

TEST_F(TableViewTest, EveryRebuildReplacesAllItems) {
    struct Case {
        std::vector<int> heights;
        float height;
    } cases[] = {{{30, 30, 30}, 90}, {{200, 10}, 210}, {{}, 0}, {{7}, 7}};
    engine->frame();
    for (const auto& c : cases) {
        useHeights(c.heights);
        table->updateItems();
        // Straight after the rebuild the old items may still be waiting for destruction, so only
        // live ones are counted. After a frame the plain child count must match too. The cases
        // cover growing, shrinking and an empty list.
        EXPECT_EQ(liveItems().size(), c.heights.size());
        EXPECT_FLOAT_EQ(content->rect().height, c.height);
        engine->frame();
        EXPECT_EQ(content->childCount(), static_cast<int>(c.heights.size()));
    }
}

TEST_F(TableViewTest, UsesTheScrollViewSetInTheSceneElseItsOwn) {
    GameObject& other = make("other", nullptr, true);
    auto& otherScroll = other.addComponent<ScrollRect>();
    otherScroll.content = &contentUnder(other);
    GameObject& second = make("second", nullptr, true);
    second.addComponent<ScrollRect>();
    auto& pointed = second.addComponent<TableView>();
    // Set before init(), which must prefer this field to the scroll view on the table's own
    // object.
    pointed._scrollview = &otherScroll;
    table->init();
    pointed.init();
    EXPECT_EQ(table->scrollView(), scroll);
    EXPECT_EQ(pointed.scrollView(), &otherScroll);
    // A copy of a list whose field points at its own scroll view points at the copy's.
    table->_scrollview = scroll;
    GameObject* copy = instantiate(*list);
    ASSERT_NE(copy, nullptr);
    // No frame runs after the copy is made, so its scroll view must be known as soon as
    // instantiate() returns.
    EXPECT_EQ(copy->getComponent<TableView>()->scrollView(), copy->getComponent<ScrollRect>());
}

TEST_F(TableViewTest, RebuildingTooEarlyOrWithoutCallbacksChangesNothing) {
    LogCapture log;
    useHeights({10});
    table->updateItems(); // before init: no scroll view yet
    table->init();
    table->setCallback({}, {}, {}, {});
    table->updateItems();
    EXPECT_TRUE(created.empty());
    EXPECT_EQ(content->childCount(), 0);
    // One message for each refused rebuild: the first has no scroll view, the second has no
    // callbacks.
    EXPECT_EQ(log.count("TableView on 'list'"), 2);
}

TEST_F(TableViewTest, RefreshRunsTheUpdateCallbackOnTheBuiltItems) {
    useHeights({10, 20, 30});
    table->init();
    table->updateItems();
    // Item 1 is marked for destruction but no frame has removed it yet. The refresh must skip it,
    // and item 2 keeps its index 2 instead of moving up to 1.
    destroy(liveItems()[1]->gameObject());
    table->refreshItems();
    EXPECT_EQ(updated, (std::vector<std::string>{"item_0@0", "item_2@2"}));
}

} // namespace
