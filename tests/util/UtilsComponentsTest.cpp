/*
 * Runs the component, physics-query and stack-log helpers of Utils against the live engine that
 * the test fixture supplies. The component tests compare addresses and handles before and after
 * engine->frame(), because a deferred destruction takes effect inside that call. The query tests
 * place named box colliders along the z axis, send rays or segments through them and compare the
 * name of what was met with the expected one. Layers decide which boxes a query may meet, so the
 * layer names are set before each of those tests.
 */
#include "EngineFixture.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "util/Utils.h"

#include <string>
#include <vector>

using namespace vx;

// Outside any unnamed namespace, so the program's dynamic symbol table names it in traces.
[[gnu::noinline]] void utilsComponentsTestStackLogCaller() {
    vx::Utils::printStackLog();
    // Keeps the call from becoming a jump that would leave this frame off the stack.
    asm volatile("");
}

namespace {

// Local to this file, so no other code can add one: a lookup that finds a Marker has found what
// the test itself attached.
struct Marker final : Component {
    int value = 0;
};

using UtilsComponentsTest = test::EngineTest;

TEST_F(UtilsComponentsTest, MakesureAddComponentAddsOnlyWhenMissing) {
    GameObject& go = make("go");
    Marker& first = Utils::makesureAddComponent<Marker>(go);
    first.value = 3;
    Marker& second = Utils::makesureAddComponent<Marker>(go);
    // Equal addresses show that the existing instance came back; the count below also rules out a
    // second one added and left unused.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(go.getComponents<Marker>().size(), 1u);
}

TEST_F(UtilsComponentsTest, DestroyComponentIfExistNowOrAtTheEndOfTheFrame) {
    GameObject& go = make("go");
    // On an object without the component the returned handle tests false, so a caller need not
    // look for the component first.
    EXPECT_FALSE(Utils::DestroyComponentIfExist<Marker>(go));

    go.addComponent<Marker>();
    Ref<Marker> now = Utils::DestroyComponentIfExist<Marker>(go);
    EXPECT_TRUE(now.empty()) << "destroyed at once: the handle reads empty";
    EXPECT_EQ(go.getComponent<Marker>(), nullptr);

    Marker& later = go.addComponent<Marker>();
    // With false the component outlives the call: the handle still resolves to it until the frame
    // has run.
    Ref<Marker> deferred = Utils::DestroyComponentIfExist<Marker>(go, false);
    EXPECT_EQ(deferred.get(), &later);
    engine->frame();
    EXPECT_TRUE(deferred.empty());
    EXPECT_TRUE(go.components().size() == 1u) << "only the transform is left";
}

TEST_F(UtilsComponentsTest, MainScriptIsTheComponentOnTheCanvasObject) {
    EXPECT_EQ(Utils::getMainScript<Marker>(), nullptr) << "no canvas";
    GameObject& canvas = make("Canvas", nullptr, true);
    canvas.addComponent<Canvas>();
    EXPECT_EQ(Utils::getMainScript<Marker>(), nullptr) << "no such component there";
    // A Marker on another object exists before the canvas gets one, so a search of the whole scene
    // by type would have a wrong instance to return.
    make("elsewhere").addComponent<Marker>();
    Marker& main = canvas.addComponent<Marker>();
    EXPECT_EQ(Utils::getMainScript<Marker>(), &main);
}

class UtilsQueriesTest : public test::EngineTest {
protected:
    void SetUp() override {
        engine->layers().setName(8, "debris");
        engine->layers().setName(9, "enemy");
        engine->layers().setName(10, "vehicle");
    }
    GameObject& box(const char* name, Vector3 at, int layer = 0) {
        GameObject& go = make(name);
        go.setLayer(layer);
        go.transform().setPosition(at);
        // The collider goes on last, when the layer and position are already set. No test here
        // moves a box afterwards.
        go.addComponent<BoxCollider>();
        return go;
    }
    // The main camera at the origin looking along +z; the screen centre looks straight ahead.
    void mainCamera() {
        GameObject& go = make("camera");
        // The tag is what makes this the camera the screen queries look through; the transform
        // keeps its default pose.
        go.setTag(std::string(Camera::MainTag));
        go.addComponent<Camera>();
    }
    // Turns a miss into the text "none", so hits and misses can be compared and printed alike.
    static std::string nameOf(const Collider* c) { return c ? c->gameObject().name() : "none"; }
};

TEST_F(UtilsQueriesTest, ScreenPointQueriesGoThroughTheMainCamera) {
    // Half of a 1080 by 1920 screen in each direction.
    const Vector3 centre{540, 960, 0};
    EXPECT_TRUE(Utils::getTouchPointCollider(centre, 100, AllLayers).empty()) << "no camera";
    mainCamera();
    EXPECT_EQ(Utils::hitTestScreen(centre, 100, AllLayers), nullptr) << "empty space";
    EXPECT_TRUE(Utils::getTouchPointCollider(centre, 100, AllLayers).empty());

    box("near", {0, 0, 5});
    box("far", {0, 0, 10}, 8);
    auto hits = Utils::getTouchPointCollider(centre, 100, AllLayers);
    // A wrong count has to stop the test here, because the next lines index the list.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(nameOf(hits[0].collider.get()), "near");
    EXPECT_EQ(nameOf(hits[1].collider.get()), "far");
    EXPECT_EQ(nameOf(Utils::hitTestScreen(centre, 100, AllLayers)), "near");
    // The mask takes the nearer box out of the query instead of letting it block, so the box at z
    // 10 is reported.
    EXPECT_EQ(nameOf(Utils::hitTestScreen(centre, 100, engine->layers().getMask({"debris"}))),
              "far");
    EXPECT_EQ(Utils::hitTestScreen(centre, 4, AllLayers), nullptr) << "beyond maxDistance";
    // Off to the side of both boxes.
    EXPECT_EQ(Utils::hitTestScreen({10, 10, 0}, 100, AllLayers), nullptr);
}

TEST_F(UtilsQueriesTest, RayQueriesHonourDistanceAndMask) {
    box("wall", {0, 0, 5});
    box("rubble", {0, 0, 3}, 8);
    const uint32_t debris = engine->layers().getMask({"debris"});
    // The complement keeps every layer but debris, including layer 0, where the wall sits.
    const uint32_t notDebris = ~debris;
    struct Case {
        const char* what;
        float distance;
        uint32_t mask;
        const char* first;
    } cases[] = {
        {"nearest of all", 100, AllLayers, "rubble"},
        {"debris left out", 100, notDebris, "wall"},
        {"only debris", 100, debris, "rubble"},
        {"short of the wall", 4, notDebris, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Collider* hit = Utils::getRayCaseCollider({0, 0, 0}, {0, 0, 1}, c.distance, c.mask);
        EXPECT_EQ(nameOf(hit), c.first);
        // The direction has length 7 on purpose. Were it to scale the reach, a distance of 4 would
        // become 28 and the last row would meet the wall.
        EXPECT_EQ(Utils::isEmptyOnDirection({0, 0, 0}, {0, 0, 7}, c.distance, c.mask), !hit);
    }
}

TEST_F(UtilsQueriesTest, LineOfSightLooksAlongTheSegmentOnly) {
    // The boxes stand 5 or more apart, so a row's segment crosses one of them at most and the
    // result depends on that box's layer alone.
    box("debris_box", {0, 0, 5}, 8);
    box("enemy_box", {0, 0, 10}, 9);
    box("vehicle_box", {0, 0, 15}, 10);
    box("ignored_box", {0, 0, 20}, 2);
    box("beyond", {0, 0, 30});
    const uint32_t notDebris = ~engine->layers().getMask({"debris"});
    struct Case {
        const char* what;
        Vector3 from, to;
        // Chooses between passing mask and leaving it to the default; mask is not read when this
        // is false.
        bool withMask;
        uint32_t mask;
        bool visible;
    } cases[] = {
        {"a clear segment, with a box just past its end", {0, 0, 22}, {0, 0, 29}, false, 0, true},
        {"the debris occluder blocks", {0, 0, 0}, {0, 0, 8}, false, 0, false},
        {"unless debris is masked out", {0, 0, 0}, {0, 0, 8}, true, notDebris, true},
        // The default mask leaves out enemies and vehicles but keeps every other layer, the
        // layer that plain rays skip ("Ignore Raycast") too.
        {"enemies do not block by default", {0, 0, 8}, {0, 0, 12}, false, 0, true},
        {"vehicles do not block by default", {0, 0, 12}, {0, 0, 17}, false, 0, true},
        {"the ignore-raycast layer blocks by default", {0, 0, 17}, {0, 0, 22}, false, 0, false},
        {"the same point", {0, 0, 5}, {0, 0, 5}, false, 0, true},
    };
    // The last row starts and ends inside debris_box and still counts as visible: a segment of no
    // length has nothing in between.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool seen = c.withMask ? Utils::canSeeBetweenPositions(c.from, c.to, c.mask)
                                     : Utils::canSeeBetweenPositions(c.from, c.to);
        EXPECT_EQ(seen, c.visible);
        // Either way round.
        const bool back = c.withMask ? Utils::canSeeBetweenPositions(c.to, c.from, c.mask)
                                     : Utils::canSeeBetweenPositions(c.to, c.from);
        EXPECT_EQ(back, c.visible);
    }
    // Bits 9 and 10 are the enemy and vehicle layers named in SetUp. All other bits stay set,
    // among them 2 and 8, which the rows above rely on.
    EXPECT_EQ(Utils::lineOfSightMask(), ~((1u << 9) | (1u << 10)));
}

TEST_F(UtilsComponentsTest, StackLogIsOneInfoLineWithTheCallersInnermostFirst) {
    LogCapture log;
    utilsComponentsTestStackLogCaller();
    ASSERT_EQ(log.entries().size(), 1u);
    const Log::Entry& e = log.entries()[0];
    EXPECT_EQ(e.level, LogLevel::Info);
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // prefix check.
    EXPECT_EQ(e.message.rfind("Stack Info:", 0), 0u) << e.message;
    EXPECT_EQ(e.message.find('\n'), std::string::npos);
    const size_t caller = e.message.find("utilsComponentsTestStackLogCaller()");
    // Functions the program exports are named (ones of unnamed namespaces only by offset).
    const size_t test = e.message.find("testing::Test::Run()");
    // npos is the largest size_t, so without these two checks a missing test frame would let the
    // order comparison below pass.
    ASSERT_NE(caller, std::string::npos) << e.message;
    ASSERT_NE(test, std::string::npos) << e.message;
    EXPECT_LT(caller, test);
    EXPECT_EQ(e.message.find("printStackLog"), std::string::npos) << "starts at its caller";
}

} // namespace
