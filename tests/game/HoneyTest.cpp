/*
 * Follows honey drops from the emitter to the drain and the coins they pay, then covers the number
 * tips and the coin label that show such amounts. Most checks hand a made-up contact straight to
 * the watcher and read "coins" from GlobalData, so they do not depend on how a drop falls. The
 * last test instead loads the level templates and lets the solver carry a drop down from each
 * hole. Tips are looked up in the static table of Utils by the key "xxx".
 */
#include "GameFixture.h"

#include "data/GlobalData.h"
#include "game/HoneyDrain.h"
#include "game/Nest.h"
#include "game/VexlornMain.h"
#include "platform/assets/Instantiate.h"
#include "platform/fluid/FluidCollider.h"
#include "platform/fluid/FluidEmitter.h"
#include "platform/fluid/FluidSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "util/Utils.h"

using namespace vx;

namespace {

class HoneyTest : public test::GameTest {
protected:
    // A solver with a drain, another wall and the drain watcher, plus a canvas for the tips.
    void SetUp() override {
        make("Canvas", nullptr, true).addComponent<Canvas>();
        GameObject& s = make("Solver");
        fluid = &s.addComponent<FluidSystem>();
        GameObject& e = make("Emitter", &s.transform());
        emitter = &e.addComponent<FluidEmitter>();
        GameObject& d = make("drain", &s.transform());
        d.transform().setPosition({0, -2, 0});
        drain = &d.addComponent<FluidCollider>();
        GameObject& w = make("wall", &s.transform());
        w.transform().setPosition({5, -2, 0});
        wall = &w.addComponent<FluidCollider>();
        GameObject& watch = make("watch", &s.transform());
        watcher = &watch.addComponent<OnParticleCollision>();
        watcher->solver = fluid;
        watcher->emitter = emitter;
        watcher->killCollider = drain;
        // The watcher's references are assigned after it was added, so switching it off and on
        // repeats the enabling with all of them in place.
        watcher->setEnabled(false);
        watcher->setEnabled(true);
    }
    // Returns the solver's index of the newest particle, which is what contacts and isActive()
    // take. The emission has to succeed, since the last entry is read without a check.
    int emit() {
        emitter->emitParticle(0, 0);
        return emitter->solverIndices().back();
    }
    // Calls the collision handler directly with a single contact, so the distance is exactly the
    // one given and no simulation step is needed.
    void contact(int particle, FluidCollider* c, float distance) {
        watcher->Solver_OnCollision(fluid->solver(), {{distance, particle, c->handle()}});
    }
    // Gives null both for a missing key and for an entry whose object is gone, which is how a test
    // sees that a tip has ended.
    Text* tipTitle() {
        auto it = Utils::s_objectByKey.find("xxx");
        if (it == Utils::s_objectByKey.end() || !it->second) return nullptr;
        return it->second->transform().find("title")->gameObject().getComponent<Text>();
    }

    FluidSystem* fluid = nullptr;
    FluidEmitter* emitter = nullptr;
    FluidCollider* drain = nullptr;
    FluidCollider* wall = nullptr;
    OnParticleCollision* watcher = nullptr;
};

TEST_F(HoneyTest, OnlyATouchOfTheDrainPays) {
    // The limit itself is excluded: 0.0005 pays and 0.001 does not. A negative distance, a drop
    // already inside the drain, pays as well.
    struct Case {
        float distance;
        bool drain;
        bool pays;
    } cases[] = {{0.0005f, true, true},
                 {-0.01f, true, true},
                 {0.001f, true, false},
                 {0.0005f, false, false}};
    for (const auto& c : cases) {
        GlobalData::setInt("coins", 0);
        int p = emit();
        contact(p, c.drain ? drain : wall, c.distance);
        EXPECT_EQ(GlobalData::intByKey("coins", 0), c.pays ? 1 : 0) << c.distance;
        // A drop that pays is removed at once, so it cannot pay again; one that does not pay stays
        // active.
        EXPECT_EQ(fluid->solver().isActive(p), !c.pays) << c.distance;
        EXPECT_EQ(watcher->counter(), 0);
    }
}

TEST_F(HoneyTest, TenQuickDropsMakeOneTipThatCountsToTen) {
    for (int i = 0; i < 10; ++i) {
        contact(emit(), drain, 0);
        // One frame passes between drops, so each new coin finds the earlier tip still floating
        // and adds to it.
        engine->frame();
    }
    EXPECT_EQ(GlobalData::intByKey("coins", 0), 10);
    ASSERT_NE(tipTitle(), nullptr);
    EXPECT_EQ(tipTitle()->text(), "+10");
    EXPECT_EQ(emitter->activeParticleCount(), 0);
}

TEST_F(HoneyTest, NumberTipsSumWhileTheyFloatAndStartAfreshAfter) {
    for (int i = 0; i < 3; ++i)
        Utils::showTipNumber("xxx", 1, 1, 0, false, "#000000", 0, -500);
    ASSERT_NE(tipTitle(), nullptr);
    EXPECT_EQ(tipTitle()->text(), "+3");
    // The requested height of -500 comes out as -300.
    EXPECT_TRUE(tipTitle()->gameObject().transform().parent()->localPosition() ==
                Vector3(0, -300, 0));
    engine->runSeconds(6); // the merges added a second of delay each; all long over
    EXPECT_EQ(tipTitle(), nullptr);
    // The old sum of 3 is gone with its tip; had it been kept, this would read "+1".
    Utils::showTipNumber("xxx", -2, 1, 0, false, "", 0, 0);
    EXPECT_EQ(tipTitle()->text(), "-2");
    // The sum -2 + 2 is shown as a plain "0", without a plus sign.
    Utils::showTipNumber("xxx", 2, 1, 0, false, "", 0, 0);
    EXPECT_EQ(tipTitle()->text(), "0");
}

TEST_F(HoneyTest, CoinDisplayChecksTwiceASecond) {
    GameObject& display = make("coins", nullptr, true);
    make("title", &display.transform(), true).addComponent<Text>();
    display.addComponent<CoinsButton>();
    Text* label = display.transform().find("title")->gameObject().getComponent<Text>();
    engine->frame();
    EXPECT_EQ(label->text(), "0");
    int changes = 0;
    std::string last = label->text();
    // The coins change on every frame, so label changes count the checks: two seconds of frames
    // give four, or three depending on where the first one falls.
    for (int f = 0; f < 120; ++f) {
        GlobalData::addValue("coins", 1);
        engine->frame();
        if (label->text() != last) ++changes, last = label->text();
    }
    EXPECT_LE(changes, 4);
    EXPECT_GE(changes, 3);
}

// Every hole of every level template: a drop released there reaches the drain in 10 s.
TEST_F(HoneyTest, EveryHoleDrainsInEveryLevel) {
    for (int level = 0; level < 3; ++level) {
        GameObject* root = instantiate(*engine, "prefabs/level_" + std::to_string(level));
        ASSERT_NE(root, nullptr) << level;
        engine->frame();
        Transform* holes = root->transform().find("nest/holes");
        auto* em =
            root->transform().find("Solver/Emitter")->gameObject().getComponent<FluidEmitter>();
        ASSERT_TRUE(holes && em);
        for (Transform* hole : holes->children()) {
            GlobalData::setInt("coins", 0);
            FluidSystem* s = em->fluid();
            em->emitParticle(0, 0);
            int p = em->solverIndices().back();
            // The hole's position is in world space, while the particle arrays are in the solver's
            // own space.
            Vector4 at{s->toSolver(hole->position()), 0};
            s->solver().positions()[static_cast<size_t>(p)] = at;
            // The start position is moved along with the position, so that the drop does not keep
            // a start back at the emitter.
            s->solver().startPositions()[static_cast<size_t>(p)] = at;
            double waited = 0;
            while (GlobalData::intByKey("coins", 0) == 0 && waited < 10) {
                engine->frame();
                waited += 1.0 / 60;
            }
            Vector4 q = s->solver().positions()[static_cast<size_t>(p)];
            EXPECT_EQ(GlobalData::intByKey("coins", 0), 1)
                << "level " << level << " " << hole->gameObject().name() << " from " << at.x << ","
                << at.y << " stuck at " << q.x << "," << q.y;
        }
        // The level goes before the next one is loaded, so that two drains and watchers do not
        // exist side by side.
        destroyImmediate(*root);
    }
}

} // namespace
