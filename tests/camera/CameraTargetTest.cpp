/*
 * Drives a follower towards a leader one engine frame at a time and checks where it ends up, with
 * position closing per axis and rotation by a fraction of its own. follower() creates both objects
 * and records the leader in the fixture, so it has to run before a test moves or destroys the
 * leader. The expected values rely on the subject starting at the origin, unrotated.
 */
#include "EngineFixture.h"

#include "camera/CameraTarget.h"
#include "platform/core/GameObject.h"

using namespace vx;

namespace {

class CameraTargetTest : public test::EngineTest {
protected:
    CameraTarget& follower(Vector3 leaderAt, Vector3 leaderEuler) {
        leader = &make("leader").transform();
        leader->setPosition(leaderAt);
        leader->setEulerAngles(leaderEuler);
        CameraTarget& t = make("subject").addComponent<CameraTarget>();
        t.target = leader;
        return t;
    }
    Transform* leader = nullptr;
};

TEST_F(CameraTargetTest, ClosesAFixedFractionPerAxisEveryFrameWhateverTheFrameTime) {
    struct Case {
        float x, y, z;
        Vector3 afterOne, afterTwo;
    };
    // The leader sits at (8, 8, 8); the subject starts at the origin.
    const Case cases[] = {
        {1, 1, 1, {8, 8, 8}, {8, 8, 8}},
        {0.5f, 0, 0.25f, {4, 0, 2}, {6, 0, 3.5f}},
    };
    for (const Case& c : cases) {
        for (float dt : {0.1f, 0.01f}) {
            SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z << " dt " << dt);
            engine->changeScene("s");
            CameraTarget& t = follower({8, 8, 8}, {0, 90, 0});
            t.smoothx = c.x;
            t.smoothy = c.y;
            t.smoothz = c.z;
            // In the second case x goes 0, 4, 6 and z goes 0, 2, 3.5 (2 + 0.25 x 6); halves and
            // quarters are exact in float, so == is enough.
            engine->frame(dt);
            EXPECT_TRUE(t.transform().position() == c.afterOne);
            engine->frame(dt);
            EXPECT_TRUE(t.transform().position() == c.afterTwo);
            EXPECT_TRUE(t.transform().rotation() == Quaternion::identity())
                << "a rotation fraction of 0 never turns it";
        }
    }
}

TEST_F(CameraTargetTest, RotationEasesByItsFractionAndAMissingTargetLeavesItAlone) {
    CameraTarget& t = follower({0, 0, 0}, {0, 90, 0});
    t.smoothRotation = 0.5f;
    engine->frame();
    EXPECT_NEAR(t.transform().eulerAngles().y, 45, 1e-3f);
    t.smoothRotation = 3; // clamped to a full snap
    engine->frame();
    EXPECT_NEAR(t.transform().eulerAngles().y, 90, 1e-3f);

    // A negative fraction acts as 0: the leader turns back to 0 degrees but the subject keeps its
    // 90.
    t.smoothRotation = -1;
    leader->setEulerAngles({0, 0, 0});
    engine->frame();
    EXPECT_NEAR(t.transform().eulerAngles().y, 90, 1e-3f);

    t.transform().setPosition({1, 1, 1});
    // Destroying the leader empties t.target without an assignment, and the position set just
    // above must survive the next frame.
    destroyImmediate(leader->gameObject());
    engine->frame();
    EXPECT_TRUE(t.target.empty());
    EXPECT_TRUE(t.transform().position() == (Vector3{1, 1, 1}));
}

} // namespace
