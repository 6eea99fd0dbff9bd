#include "GameFixture.h"

#include "game/Bee.h"
#include "game/Config.h"
#include "platform/render/Camera.h"

#include <cstring>
#include <vector>

using namespace vx;

namespace {

class BeeTest : public test::GameTest {
protected:
    Bee& makeBee() {
        GameObject& b = make("bee");
        GameObject& ui = make("ui", &b.transform());
        make("flower", &ui.transform());
        make("hive", &ui.transform());
        make("honey", &b.transform());
        Bee& bee = b.addComponent<Bee>();
        bee.init();
        return bee;
    }
    void TearDown() override {
        Config::SHOW_BUBBEL = true;
        GameTest::TearDown();
    }
};

TEST_F(BeeTest, FlightToItsOwnPositionEndsNextTickWithOneCallback) {
    Bee& bee = makeBee();
    bee.transform().setPosition({1, 2, 3});
    int calls = 0;
    bee.MoveToPosition(
        {1, 2, 3}, Vector3::zero(), [&] { ++calls; }, -1);
    EXPECT_EQ(bee.duration(), 0);
    engine->frame();
    EXPECT_EQ(calls, 1);
    engine->runFrames(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(BeeTest, FlightFollowsTheLineWithTheArcAndSpeedRescalesIt) {
    Bee& bee = makeBee();
    bee.speed = 2;
    bee.transform().setPosition({0, 0, 0});
    bee.MoveToPosition({4, 0, 0}, {0, 2, 0}, nullptr, -1);
    EXPECT_FLOAT_EQ(bee.duration(), 2);
    engine->runFrames(61); // a second in: half way, at the top of the arc
    Vector3 p = bee.transform().position();
    EXPECT_NEAR(p.x, 2, 0.05f);
    EXPECT_NEAR(p.y, 2, 0.01f);
    // Speed 10 makes the whole flight 0.4 s long: a second in, it has arrived.
    bee.setNewSpeed(10);
    EXPECT_FLOAT_EQ(bee.duration(), 0.4f);
    engine->frame();
    EXPECT_TRUE(bee.transform().position() == Vector3(4, 0, 0));
    EXPECT_FLOAT_EQ(bee.speed, 2);
}

TEST_F(BeeTest, AStillBeeDoesNotTurn) {
    Bee& bee = makeBee();
    bee.transform().setPosition({0, 0, 0});
    bee.transform().setEulerAngles({0, 30, 0});
    bee.MoveToPosition({0, 0, 0}, Vector3::zero(), nullptr, 0);
    engine->runFrames(3);
    EXPECT_NEAR(bee.transform().eulerAngles().y, 30, 1e-3f);
    // A vertical move is not a horizontal one either.
    bee.MoveToPosition({0, 5, 0}, Vector3::zero(), nullptr, 1);
    engine->runFrames(30);
    EXPECT_NEAR(bee.transform().eulerAngles().y, 30, 1e-3f);
}

// A flying bee turns to face where it flies, level, whichever way round: ahead, to the side,
// and back over either shoulder (the turn's two closed forms).
TEST_F(BeeTest, AFlyingBeeTurnsToFaceItsFlight) {
    const Vector3 ways[] = {{0, 0, 1}, {1, 0, 0.2f}, {-1, 0, 0}, {0.3f, 0, -1}, {-0.2f, 0, -1}};
    for (Vector3 way : ways) {
        Bee& bee = makeBee();
        bee.speed = 6;
        bee.transform().setPosition({0, 2, 0});
        bee.MoveToPosition(way * 40 + Vector3{0, 2, 0}, Vector3::zero(), nullptr, -1);
        engine->runFrames(90);
        const Quaternion q = bee.transform().rotation();
        const Vector3 f = bee.transform().forward();
        SCOPED_TRACE(testing::Message() << "flying (" << way.x << ", " << way.z << ")");
        EXPECT_GT(Vector3::dot(f, way.normalized()), 0.9999f);
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
        EXPECT_NEAR(q.y * q.y + q.w * q.w, 1.0f, 1e-6f);
        destroyImmediate(bee.gameObject());
    }
}

TEST_F(BeeTest, BubbleShowsWhatTheBeeWaitsForUnlessSwitchedOff) {
    Bee& bee = makeBee();
    EXPECT_EQ(bee.bubble(), "");
    bee.updateBubble("flower");
    EXPECT_EQ(bee.bubble(), "flower");
    bee.updateBubble("hive");
    EXPECT_EQ(bee.bubble(), "hive");
    bee.updateBubble("");
    EXPECT_EQ(bee.bubble(), "");
    Config::SHOW_BUBBEL = false;
    bee.updateBubble("flower");
    EXPECT_EQ(bee.bubble(), "");
}

TEST_F(BeeTest, ClaimsAreSetAndReleasedByTheBee) {
    Bee& bee = makeBee();
    Flower& f = make("f").addComponent<Flower>();
    NestHole& h = make("h").addComponent<NestHole>();
    bee.setFlower(&f);
    bee.setHole(&h);
    EXPECT_EQ(f.bee.get(), &bee);
    EXPECT_EQ(h.bee.get(), &bee);
    bee.setFlower(nullptr);
    EXPECT_FALSE(f.bee);
    destroyImmediate(h.gameObject());
    bee.setHole(nullptr); // the hole is gone: only the bee's own claim is cleared
    EXPECT_EQ(bee.hole(), nullptr);
}

TEST_F(BeeTest, TheBubbleKeepsFacingTheCameraWhileTheBeeTurns) {
    GameObject& cam = make("cam");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    cam.transform().setPosition({0, 3, -10});
    Bee& bee = makeBee();
    bee.updateBubble("hive");
    bee.transform().setPosition({2, 2, 0});
    bee.MoveToPosition({2, 2, 0}, Vector3::zero(), nullptr, 0);
    Transform* ui = bee.transform().find("ui");
    auto facing = [&] {
        Vector3 want = (cam.transform().position() - ui->position()).normalized();
        return Vector3::dot(ui->forward(), want);
    };
    engine->frame();
    EXPECT_GT(facing(), 0.9999f);
    bee.transform().setEulerAngles({0, 120, 0});
    engine->frame();
    EXPECT_GT(facing(), 0.9999f);
    cam.transform().setPosition({-6, 1, -4});
    engine->frame();
    EXPECT_GT(facing(), 0.9999f);
    bee.MoveToPosition({-3, 4, 5}, Vector3::zero(), nullptr, 0);
    engine->frame();
    EXPECT_GT(facing(), 0.9999f);
    // Hidden by someone other than the bee, the bubble is left as it is; shown again, it faces
    // the camera that moved meanwhile.
    ui->gameObject().setActive(false);
    const Quaternion hidden = ui->rotation();
    cam.transform().setPosition({4, 6, -8});
    engine->frame();
    EXPECT_TRUE(ui->rotation() == hidden);
    ui->gameObject().setActive(true);
    engine->frame();
    EXPECT_GT(facing(), 0.9999f);
}

// The scene ticks bees as one batch; every bee must end each frame as its own onUpdate leaves
// it, to the bit: arcs, level and sloped flights, sharp turn-backs and a bee at rest.
TEST_F(BeeTest, BatchedBeesEndEachFrameAsBeesTickedOneByOne) {
    struct Pair {
        Bee* batched;
        Bee* single;
    };
    std::vector<Pair> pairs;
    for (int i = 0; i < 11; ++i) {
        Bee& a = makeBee();
        Bee& b = makeBee();
        b.setEnabled(false);
        Vector3 from{i * 0.7f - 3, 2, -0.5f * i};
        Vector3 to = i == 10 ? from : Vector3{3 - i * 0.9f, 2 + (i % 3) * 0.5f, i * 0.3f};
        Vector3 arc{i % 2 ? 1.5f : -2.0f, 3, i % 4 ? -1.0f : 0.0f};
        for (Bee* bee : {&a, &b}) {
            bee->speed = 2 + i * 0.5f;
            bee->transform().setPosition(from);
            // There and straight back, so some turns reverse the bee.
            bee->MoveToPosition(
                to, arc, [bee, from] { bee->MoveToPosition(from, Vector3::zero(), nullptr, -1); },
                -1);
        }
        pairs.push_back({&a, &b});
    }
    auto bits = [](Transform& t) {
        Vector3 p = t.position();
        Quaternion q = t.rotation();
        return std::vector<float>{p.x, p.y, p.z, q.x, q.y, q.z, q.w};
    };
    bool facedBack = false;
    for (int frame = 0; frame < 300; ++frame) {
        engine->frame();
        for (Pair& p : pairs) {
            p.single->onUpdate();
            facedBack |= p.batched->transform().forward().z < -0.5f;
            auto a = bits(p.batched->transform()), b = bits(p.single->transform());
            ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)))
                << "frame " << frame;
        }
    }
    // Facing back takes the turn off the common path the batch computes several at a time.
    EXPECT_TRUE(facedBack);
}

} // namespace
