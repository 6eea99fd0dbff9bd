/*
 * Lays out flowers and nest holes on small hand-built hierarchies and checks the positions,
 * hand-out order and null results that come back. The fixture builds a nest with its holes in a
 * child named "holes", while the flower tests build a ground whose "top" transform gives the grid
 * its size. Everything is called directly, without running frames, so init() has to be called
 * where a test depends on it.
 */
#include "GameFixture.h"

#include "game/Bee.h"
#include "game/FlowerGround.h"
#include "game/Nest.h"

using namespace vx;

namespace {

class HiveLayoutTest : public test::GameTest {
protected:
    Nest& makeNest(int holes) {
        GameObject& n = make("nest");
        Nest& nest = n.addComponent<Nest>();
        GameObject& h = make("holes", &n.transform());
        for (int i = 0; i < holes; ++i)
            make("hole", &h.transform()).addComponent<NestHole>();
        return nest;
    }
};

TEST_F(HiveLayoutTest, FlowerGridCells) {
    GameObject& g = make("ground");
    auto& ground = g.addComponent<FlowerGround>();
    GameObject& top = make("top", &g.transform());
    top.transform().setLocalScale({20, 1, 10});
    ground.ground_top = top.transform();
    struct Case {
        // On a 20 by 10 top, ten columns are 2 apart and ten rows 1 apart. Index 10 wraps to the
        // first column of the second row, at z 3.5.
        int index;
        Vector3 pos;
    } cases[] = {{0, {-9, 0, 4.5f}}, {9, {9, 0, 4.5f}}, {10, {-9, 0, 3.5f}}, {99, {9, 0, -4.5f}}};
    for (const auto& c : cases)
        EXPECT_TRUE(ground.getPosition(c.index) == c.pos) << c.index;
}

TEST_F(HiveLayoutTest, AddedFlowersTakeTheNextCellAndFreeOnesAreFound) {
    GameObject& g = make("ground");
    auto& ground = g.addComponent<FlowerGround>();
    make("flowers", &g.transform());
    GameObject& top = make("top", &g.transform());
    top.transform().setLocalScale({20, 1, 10});
    ground.ground_top = top.transform();
    for (int i = 0; i < 3; ++i)
        ground.addFlower();
    ASSERT_EQ(ground.getFlowerCount(), 3);
    Transform* flowers = g.transform().find("flowers");
    // The third flower has index 2, so its x is -9 + 2 * 2 = -5.
    EXPECT_TRUE(flowers->getChild(2)->localPosition() == Vector3(-5, 0, 4.5f));

    GameObject& beeObj = make("bee");
    Bee& bee = beeObj.addComponent<Bee>();
    for (int i = 0; i < 2; ++i)
        flowers->getChild(i)->gameObject().getComponent<Flower>()->bee = &bee;
    Flower* last = flowers->getChild(2)->gameObject().getComponent<Flower>();
    EXPECT_EQ(ground.getEmptyFlower(), last);
    // This flower still has no bee, but an inactive one does not count as empty.
    last->gameObject().setActive(false);
    EXPECT_EQ(ground.getEmptyFlower(), nullptr);
}

TEST_F(HiveLayoutTest, HolesOpenInOrderAndInitHidesOnce) {
    Nest& nest = makeNest(3);
    nest.init();
    Transform* holes = nest.transform().find("holes");
    for (Transform* h : holes->children())
        EXPECT_FALSE(h->gameObject().activeSelf());
    EXPECT_EQ(nest.openNextHole(), holes->getChild(0)->gameObject().getComponent<NestHole>());
    // A second init() must not close the hole that was just opened.
    nest.init();
    EXPECT_TRUE(holes->getChild(0)->gameObject().activeSelf());
    nest.openNextHole();
    nest.openNextHole();
    EXPECT_EQ(nest.openNextHole(), nullptr);
    // With nothing left to open, an opened hole without a bee can still be found.
    EXPECT_NE(nest.getEmptyHole(), nullptr);
}

TEST_F(HiveLayoutTest, HexGridAndNearestTransform) {
    Nest& nest = makeNest(0);
    nest.width = 16;
    nest.height = 4;
    nest.hole_dist = 0.5f;
    // The grid is centred on the nest: x is 0.25 - 3.75 = -3.5 and z about 0.65 - 0.217 = 0.433.
    Vector3 p = nest.getPosition({0, 0});
    EXPECT_NEAR(p.x, 0.5f * 0.5f - 0.5f * 15 * 0.5f, 1e-5f);
    EXPECT_NEAR(p.z, 0.5f * 0.8660254f * 1.5f - 0.5f * 0.8660254f * 0.5f, 1e-5f);
    Transform& a = make("a").transform();
    Transform& b = make("b").transform();
    a.setLocalPosition({3, 0, 0});
    b.setLocalPosition({0, 3, 0});
    EXPECT_EQ(Nest::findNearestTransform({&a, &b}), &a);
    EXPECT_EQ(Nest::findNearestTransform({}), nullptr);
    // Points this far out are not accepted, so a list that is not empty can give null too.
    a.setLocalPosition({1e6f, 0, 0});
    b.setLocalPosition({0, 1e6f, 0});
    EXPECT_EQ(Nest::findNearestTransform({&a, &b}), nullptr);
}

} // namespace
