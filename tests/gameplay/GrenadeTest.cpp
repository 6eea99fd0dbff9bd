#include "EngineFixture.h"

#include "VectorExpect.h"
#include "gameplay/Grenade.h"
#include "gameplay/GrenadeThrower.h"
#include "platform/assets/Json.h"
#include "platform/assets/SceneReader.h"
#include "platform/core/GameObject.h"

#include <cmath>
#include <vector>

using namespace vx;

namespace {

using test::expectNear;

constexpr float Dt = 1.0f / 60;
const float Cos45 = std::sqrt(0.5f);

// The throw direction for a heading, worked out by hand: +X turned about up (toward -Z for a
// positive angle, the axes being left-handed), then raised by 45 degrees.
Vector3 expectedDirection(float degrees) {
    const float a = degrees * 3.14159265f / 180;
    return {std::cos(a) * Cos45, Cos45, -std::sin(a) * Cos45};
}

class GrenadeTest : public test::EngineTest {
protected:
    // A thrower with a marker template and a grenade template whose Grenade is off.
    GrenadeThrower& rig(bool markers = true, bool grenade = true) {
        if (markers) marker = &make("marker");
        if (grenade) {
            grenadeTemplate = &make("grenade");
            grenadeTemplate->transform().setPosition({0, 50, 0});
            grenadeTemplate->addComponent<Grenade>().setEnabled(false);
        }
        GrenadeThrower& t = make("thrower").addComponent<GrenadeThrower>();
        t.m_TrajectoryObject = marker;
        t.m_GrenadeObject = grenadeTemplate;
        engine->frame();
        return t;
    }
    void hold(const char* axis, float value, float seconds) {
        engine->input().feed().setAxis(axis, value);
        engine->runSeconds(seconds);
        engine->input().feed().setAxis(axis, 0);
    }
    void fire() {
        engine->input().feed().pressNamed("Fire1");
        engine->frame();
        engine->input().feed().releaseNamed("Fire1");
    }
    // The live copies of the grenade template.
    std::vector<Grenade*> flying() {
        std::vector<Grenade*> out;
        for (GameObject* root : scene().rootObjects())
            if (Grenade* g = root->getComponent<Grenade>(); g && root != grenadeTemplate)
                out.push_back(g);
        return out;
    }

    GameObject* marker = nullptr;
    GameObject* grenadeTemplate = nullptr;
};

TEST_F(GrenadeTest, AxesTurnAndSpeedUpWithinTheirLimits) {
    GrenadeThrower& t = rig();
    EXPECT_FLOAT_EQ(t.currentDesiredAngle(), 0);
    EXPECT_FLOAT_EQ(t.currentDesiredSpeed(), 12);

    hold("Horizontal", 1, 0.5f);
    EXPECT_NEAR(t.currentDesiredAngle(), 45, 1e-3f);
    hold("Horizontal", 1, 1);
    EXPECT_FLOAT_EQ(t.currentDesiredAngle(), 60);
    hold("Horizontal", -1, 3);
    EXPECT_FLOAT_EQ(t.currentDesiredAngle(), -60);

    const float vmax = std::sqrt(30 * 9.80665f);
    EXPECT_NEAR(t.maxSpeed(), 17.1523f, 1e-3f);
    hold("Vertical", 0.5f, 0.1f);
    EXPECT_NEAR(t.currentDesiredSpeed(), 13, 1e-3f);
    hold("Vertical", 1, 1);
    EXPECT_NEAR(t.currentDesiredSpeed(), vmax, 1e-4f);
    hold("Vertical", -1, 2);
    EXPECT_FLOAT_EQ(t.currentDesiredSpeed(), 0.5f);
}

TEST_F(GrenadeTest, SpeedCapHoldsForEveryGravityAndRange) {
    struct Case {
        float range;
        float gravity;
        float cap;
    };
    // An upward or zero pull and a range of zero or less still give a cap; below the floor
    // of 0.5 the floor wins.
    const Case cases[] = {
        {30, -9.80665f, std::sqrt(30 * 9.80665f)},
        {10, -1, std::sqrt(10.0f)},
        {30, 9.80665f, std::sqrt(30 * 9.80665f)},
        {30, 0, 0.5f},
        {-5, -9.8f, 0.5f},
    };
    GrenadeThrower& t = rig();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        SCOPED_TRACE(c.gravity);
        t.m_GrenadeRange = c.range;
        t.m_Gravity = c.gravity;
        hold("Vertical", 1, 2);
        EXPECT_NEAR(t.currentDesiredSpeed(), c.cap, 1e-4f);
        EXPECT_FALSE(std::isnan(t.currentDesiredSpeed()));
    }
}

TEST_F(GrenadeTest, MarkersShowTheArc) {
    GrenadeThrower& t = rig();
    const auto& markers = t.trajectoryObjects();
    ASSERT_EQ(markers.size(), 20u);
    for (const Ref<GameObject>& m : markers)
        EXPECT_EQ(m->transform().parent(), nullptr);
    expectNear(markers[0]->transform().position(), Vector3::zero());
    expectNear(markers[1]->transform().position(),
               {12 * Cos45 * 0.3f, 12 * Cos45 * 0.3f - 0.4413f, 0});

    const Quaternion lastBefore = markers[19]->transform().rotation();
    hold("Horizontal", 1, 0.5f);
    hold("Vertical", 1, 0.1f);
    engine->frame();
    const float speed = t.currentDesiredSpeed();
    expectNear(t.throwDirection(), expectedDirection(t.currentDesiredAngle()));
    for (size_t i = 0; i < markers.size(); ++i) {
        SCOPED_TRACE(i);
        const float time = 0.3f * static_cast<float>(i);
        const Vector3 want =
            expectedDirection(45) * (speed * time) + Vector3{0, -0.5f * 9.80665f * time * time, 0};
        expectNear(markers[i]->transform().position(), want, 1e-3f);
        if (i + 1 < markers.size()) {
            const Vector3 step = markers[i + 1]->transform().position() - want;
            expectNear(markers[i]->transform().forward(), step.normalized(), 1e-4f);
        }
    }
    const Quaternion lastAfter = markers[19]->transform().rotation();
    EXPECT_FLOAT_EQ(Quaternion::dot(lastBefore, lastAfter), 1);
}

TEST_F(GrenadeTest, AThrownGrenadeFliesTheEulerPathAndGoesBelowGround) {
    rig();
    fire();
    std::vector<Grenade*> live = flying();
    ASSERT_EQ(live.size(), 1u);
    Grenade& g = *live[0];
    EXPECT_TRUE(g.enabled());
    EXPECT_FLOAT_EQ(g.m_Gravity, -9.80665f);
    const float v0 = 12 * Cos45;
    // The tick is the frame time; the move uses the velocity from before the pull.
    auto heightAfter = [&](int ticks) {
        return v0 * Dt * ticks - 9.80665f * Dt * Dt * ticks * (ticks - 1) / 2;
    };
    Ref<GameObject> obj(&g.gameObject());
    float highest = 0;
    int ticks = -1;
    for (int frame = 0; frame < 400 && obj; ++frame) {
        const Vector3 p = obj->transform().position();
        ticks = static_cast<int>(std::lround(p.x / (v0 * Dt)));
        EXPECT_NEAR(p.y, heightAfter(ticks), 2e-3f) << ticks;
        EXPECT_NEAR(p.z, 0, 1e-4f);
        highest = std::max(highest, p.y);
        engine->frame();
    }
    EXPECT_FALSE(obj);
    EXPECT_GT(highest, 3.5f);
    // Gone in the first tick whose new height is below 0, not a tick later.
    EXPECT_GE(heightAfter(ticks), 0);
    EXPECT_LT(heightAfter(ticks + 1), 0);
    // The template stays where it was.
    expectNear(grenadeTemplate->transform().position(), {0, 50, 0});
}

TEST_F(GrenadeTest, EachPressThrowsItsOwnGrenade) {
    GrenadeThrower& t = rig();
    fire();
    hold("Horizontal", 1, 0.5f);
    fire();
    std::vector<Grenade*> live = flying();
    ASSERT_EQ(live.size(), 2u);
    EXPECT_NE(&live[0]->gameObject(), &live[1]->gameObject());
    // The second carries the turned heading; the first kept its own.
    EXPECT_NEAR(live[0]->m_CurrentVelocity.z, 0, 1e-4f);
    expectNear(Vector3{live[1]->m_CurrentVelocity.x, 0, live[1]->m_CurrentVelocity.z}.normalized(),
               Vector3{expectedDirection(t.currentDesiredAngle()).x, 0,
                       expectedDirection(t.currentDesiredAngle()).z}
                   .normalized());
    destroyImmediate(live[0]->gameObject());
    engine->frame();
    EXPECT_EQ(flying().size(), 1u);
}

TEST_F(GrenadeTest, MissingPartsLeaveTheirStepUndone) {
    // No templates: aiming still works, firing does nothing.
    GrenadeThrower& bare = rig(false, false);
    EXPECT_TRUE(bare.trajectoryObjects().empty());
    hold("Horizontal", 1, 0.5f);
    fire();
    EXPECT_NEAR(bare.currentDesiredAngle(), 45, 1e-3f);
    EXPECT_TRUE(flying().empty());
    const size_t roots = scene().rootObjects().size();

    // A template without a Grenade would leave a still copy at the origin on every press:
    // nothing is copied beyond the template itself.
    GameObject& rock = make("rock");
    bare.m_GrenadeObject = &rock;
    fire();
    EXPECT_EQ(scene().rootObjects().size(), roots + 1);

    // A marker destroyed by someone else leaves a gap in the arc.
    GrenadeThrower& t = rig();
    destroyImmediate(*t.trajectoryObjects()[3].get());
    engine->frame();
    EXPECT_FALSE(t.trajectoryObjects()[3]);
    // The thrower takes its markers with it.
    Ref<GameObject> first = t.trajectoryObjects()[0];
    destroy(t.gameObject());
    engine->frame();
    EXPECT_FALSE(first);
}

TEST_F(GrenadeTest, SceneDataConfiguresBoth) {
    const Json doc = Json::parse(R"({"type": "scene", "name": "s", "objects": [
        {"name": "marker"},
        {"name": "grenade", "components": [{"type": "Grenade", "enabled": false,
                                            "m_Gravity": -1, "m_CurrentVelocity": [0, 0, 0]}]},
        {"name": "thrower", "components": [{"type": "GrenadeThrower", "m_GrenadeRange": 10,
            "m_Gravity": -2, "m_TurningSpeed": 30, "m_RangeSpeed": 5,
            "m_NumTrajectoryPositions": 3, "m_TrajectoryObject": {"ref": "marker"},
            "TrajectoryAimingTimeInterval": 1, "m_GrenadeObject": {"ref": "grenade"}}]}]})");
    SceneReader(*engine, scene()).readScene(doc);
    grenadeTemplate = scene().find("grenade");
    engine->frame();
    GrenadeThrower* t = scene().find("thrower")->getComponent<GrenadeThrower>();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->trajectoryObjects().size(), 3u);
    // Cap √(10 × 2) below the starting 12.
    EXPECT_NEAR(t->currentDesiredSpeed(), std::sqrt(20.0f), 1e-4f);
    expectNear(t->trajectoryObjects()[2]->transform().position(),
               expectedDirection(0) * (std::sqrt(20.0f) * 2) + Vector3{0, -4, 0}, 1e-3f);
    fire();
    std::vector<Grenade*> live = flying();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_FLOAT_EQ(live[0]->m_Gravity, -2);
}

} // namespace
