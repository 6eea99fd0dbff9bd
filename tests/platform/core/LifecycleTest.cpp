/*
 * Drives an engine frame by frame and checks which component hooks run, how often and in what
 * order. Probes attached to scene objects append their hooks to one shared journal, which the
 * tests compare after a frame or an immediate call. Create and enable are recorded as soon as an
 * active object gets its component, while start and the ticks need a frame. The cases disturb this
 * path with inactive objects, destruction in mid-tick, deferred construction and batched ticks.
 */
#include "EngineFixture.h"

#include "platform/core/Engine.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace vx;

namespace {

// Records every hook into a shared journal as "<object>.<hook>".
struct Journal {
    std::vector<std::string> lines;
    int count(const std::string& s) const {
        int n = 0;
        for (auto& l : lines)
            n += l == s;
        return n;
    }
};

class Probe : public Component {
public:
    explicit Probe(Journal& j) : j_(j) {}
    void onCreate() override { log("create"); }
    void onEnable() override { log("enable"); }
    void onStart() override { log("start"); }
    void onUpdate() override {
        log("update");
        // The tick is logged before the callback runs, so the journal shows this update ahead of
        // whatever the callback creates or destroys.
        if (onTick) onTick(*this);
    }
    void onFixedUpdate() override { log("fixed"); }
    void onDisable() override { log("disable"); }
    void onDestroy() override { log("destroy"); }
    std::function<void(Probe&)> onTick;

private:
    void log(const char* hook) { j_.lines.push_back(gameObject().name() + "." + hook); }
    Journal& j_;
};

class LifecycleTest : public test::EngineTest {
protected:
    Journal j;
};

TEST_F(LifecycleTest, ActiveObjectRunsCreateEnableNowAndStartBeforeFirstTick) {
    GameObject& a = make("a");
    a.addComponent<Probe>(j);
    // addComponent has already run create and enable; start waits for the frame. The full
    // comparison below also shows that no fixed step falls in this first frame.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.create", "a.enable"}));
    engine->frame();
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.create", "a.enable", "a.start", "a.update"}));
}

TEST_F(LifecycleTest, InactiveObjectWaitsForActivation) {
    GameObject& a = make("a");
    // Deactivated before the component is added, otherwise create and enable would run inside
    // addComponent.
    a.setActive(false);
    a.addComponent<Probe>(j);
    engine->frame();
    EXPECT_TRUE(j.lines.empty());
    a.setActive(true);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.create", "a.enable"}));
    engine->frame();
    // Switching off and on repeats only disable and enable. The first of the three frames found
    // the object inactive, so two updates are expected, and start stays at one.
    a.setActive(false);
    a.setActive(true);
    engine->frame();
    EXPECT_EQ(j.count("a.create"), 1);
    EXPECT_EQ(j.count("a.start"), 1);
    EXPECT_EQ(j.count("a.enable"), 2);
    EXPECT_EQ(j.count("a.disable"), 1);
    EXPECT_EQ(j.count("a.update"), 2);
}

TEST_F(LifecycleTest, ChildOfInactiveParentIsInactiveInHierarchy) {
    GameObject& p = make("p");
    GameObject& c = make("c", &p.transform());
    c.addComponent<Probe>(j);
    p.setActive(false);
    // The child keeps its own flag; the combined state changes, and that is what sends disable to
    // its component and stops its ticks.
    EXPECT_TRUE(c.activeSelf());
    EXPECT_FALSE(c.activeInHierarchy());
    EXPECT_EQ(j.count("c.disable"), 1);
    engine->frame();
    EXPECT_EQ(j.count("c.update"), 0);
}

TEST_F(LifecycleTest, ComponentAddedDuringTickStartsNextFrameBeforeItsFirstTick) {
    GameObject& a = make("a");
    auto& p = a.addComponent<Probe>(j);
    p.onTick = [&](Probe& self) {
        self.onTick = nullptr;
        // b appears while the frame is already ticking: create runs at once, but its first update
        // has to wait for the next frame.
        make("b").addComponent<Probe>(j);
    };
    engine->frame();
    EXPECT_EQ(j.count("b.create"), 1);
    EXPECT_EQ(j.count("b.update"), 0);
    engine->frame();
    auto at = [&](const char* s) {
        // Index of the first match. A missing hook gives lines.size(), later than any real line,
        // so the count below confirms that the update did happen.
        return std::find(j.lines.begin(), j.lines.end(), s) - j.lines.begin();
    };
    EXPECT_LT(at("b.start"), at("b.fixed"));
    EXPECT_LT(at("b.start"), at("b.update"));
    EXPECT_EQ(j.count("b.update"), 1);
}

TEST_F(LifecycleTest, DisabledComponentGetsNoTicks) {
    auto& p = make("a").addComponent<Probe>(j);
    // Disabled before the first frame, so start is still owed. It is held back for three frames
    // and runs in the first one after enabling.
    p.setEnabled(false);
    engine->runFrames(3);
    EXPECT_EQ(j.count("a.update"), 0);
    EXPECT_EQ(j.count("a.fixed"), 0);
    EXPECT_EQ(j.count("a.start"), 0);
    p.setEnabled(true);
    engine->frame();
    EXPECT_EQ(j.count("a.start"), 1);
    EXPECT_EQ(j.count("a.update"), 1);
}

TEST_F(LifecycleTest, DeferredDestroyDuringTickEndsTheFrameWithChildren) {
    GameObject& p = make("p");
    GameObject& c = make("c", &p.transform());
    p.addComponent<Probe>(j);
    c.addComponent<Probe>(j);
    Ref<GameObject> pr(p), cr(c);
    auto& killer = make("k").addComponent<Probe>(j);
    killer.onTick = [&](Probe& self) {
        self.onTick = nullptr;
        destroy(p);
        // Still there until the end of the frame.
        EXPECT_TRUE(pr);
    };
    engine->frame();
    EXPECT_FALSE(pr);
    EXPECT_FALSE(cr);
    for (const char* o : {"p", "c"}) {
        EXPECT_EQ(j.count(std::string(o) + ".disable"), 1) << o;
        EXPECT_EQ(j.count(std::string(o) + ".destroy"), 1) << o;
    }
    EXPECT_EQ(scene().objectCount(), 1u);
}

TEST_F(LifecycleTest, ImmediateDestroyDuringTickSkipsTheDestroyedOnesTicks) {
    GameObject& a = make("a");
    GameObject& b = make("b");
    GameObject& bc = make("bc", &b.transform());
    // a ticks before b and bc, so both are destroyed while their updates in this frame are still
    // to come.
    a.addComponent<Probe>(j).onTick = [&](Probe& self) {
        self.onTick = nullptr;
        destroyImmediate(b);
    };
    b.addComponent<Probe>(j);
    bc.addComponent<Probe>(j);
    engine->frame();
    EXPECT_EQ(j.count("b.update"), 0);
    EXPECT_EQ(j.count("bc.update"), 0);
    EXPECT_EQ(j.count("b.destroy"), 1);
    EXPECT_EQ(j.count("bc.destroy"), 1);
    engine->runFrames(2);
    EXPECT_EQ(j.count("a.update"), 3);
}

TEST_F(LifecycleTest, DestroyTwiceAndDestroyFromDestroyHookRunEachHookOnce) {
    GameObject& a = make("a");
    GameObject& b = make("b");
    auto& pa = a.addComponent<Probe>(j);
    b.addComponent<Probe>(j);
    // Asks for another object's destruction from inside a destroy hook. The test on the Ref covers
    // the case where that object went first.
    struct Chain : Component {
        Ref<GameObject> other;
        void onDestroy() override {
            if (other) destroy(*other);
        }
    };
    a.addComponent<Chain>().other = Ref<GameObject>(b);
    // Three requests overlap, the object twice and its probe once, yet a.destroy is logged once.
    // The request for b arises while a is torn down and is still served in the same frame.
    destroy(a);
    destroy(a);
    destroy(pa);
    engine->frame();
    EXPECT_EQ(j.count("a.destroy"), 1);
    EXPECT_EQ(j.count("b.destroy"), 1);
    EXPECT_EQ(scene().objectCount(), 0u);
}

TEST_F(LifecycleTest, NeverActivatedObjectGetsNoDestroyHook) {
    GameObject& a = make("a");
    a.setActive(false);
    a.addComponent<Probe>(j);
    // Destroy mirrors create: a component that never saw onCreate gets no onDestroy either.
    destroyImmediate(a);
    EXPECT_TRUE(j.lines.empty());
}

TEST_F(LifecycleTest, ConstructionDefersHooksUntilTheTreeIsWired) {
    struct Reader : Component {
        Ref<Transform> target;
        bool sawTarget = false;
        void onCreate() override { sawTarget = bool(target); }
    };
    Reader* r;
    {
        // While this object lives, addComponent runs no hooks. Without it onCreate would fire
        // inside addComponent, before target is set below, and sawTarget would stay false.
        Scene::Construction c(scene());
        GameObject& root = make("root");
        r = &root.addComponent<Reader>();
        GameObject& child = make("child", &root.transform());
        r->target = Ref<Transform>(child.transform());
        EXPECT_FALSE(r->isCreated());
    }
    EXPECT_TRUE(r->sawTarget);
}

TEST_F(LifecycleTest, RefsReadEmptyAfterMassDestruction) {
    std::vector<Ref<GameObject>> objs;
    std::vector<Ref<Component>> comps;
    std::vector<Ref<Transform>> transforms;
    GameObject& root = make("root");
    for (int i = 0; i < 200; ++i) {
        // Builds chains of three under root: 0 hangs from root, 1 from 0, 2 from 1, then 3 from
        // root again. Index 0 takes the root branch, so back() is never called on the empty
        // vector.
        Transform* parent = i % 3 == 0 ? &root.transform() : &objs.back()->transform();
        GameObject& g = make("n", parent);
        objs.emplace_back(g);
        comps.emplace_back(&g.addComponent<Probe>(j));
        transforms.emplace_back(g.transform());
    }
    destroyImmediate(root);
    for (auto& r : objs)
        EXPECT_FALSE(r);
    for (auto& r : comps)
        EXPECT_FALSE(r);
    for (auto& r : transforms)
        EXPECT_FALSE(r);
    EXPECT_EQ(scene().objectCount(), 0u);
    EXPECT_THROW((void)objs[0]->name(), std::logic_error);
    engine->frame();
}

TEST_F(LifecycleTest, RemovingAComponentLeavesTheObject) {
    GameObject& a = make("a");
    auto& p = a.addComponent<Probe>(j);
    Ref<Probe> pr(p);
    destroy(p);
    EXPECT_TRUE(pr);
    engine->frame();
    EXPECT_FALSE(pr);
    EXPECT_EQ(a.getComponent<Probe>(), nullptr);
    EXPECT_EQ(j.count("a.destroy"), 1);
}

TEST_F(LifecycleTest, SceneChangeDestroysTheOldScene) {
    make("a").addComponent<Probe>(j);
    engine->requestSceneChange("next",
                               [&](Scene& s) { s.createObject("b").addComponent<Probe>(j); });
    engine->frame();
    EXPECT_EQ(j.count("a.destroy"), 1);
    EXPECT_EQ(scene().name(), "next");
    EXPECT_NE(scene().find("b"), nullptr);
    EXPECT_EQ(scene().find("a"), nullptr);
}

} // namespace

namespace {

// Ticked in batches: each batch call journals its members as "batch:<a>,<b>,...".
class Batched : public Component {
public:
    explicit Batched(Journal& j) : j_(j) {}
    void onUpdate() override { j_.lines.push_back(gameObject().name() + ".update"); }
    // Hands the engine one function for a whole run of ticks. It takes the place of onUpdate, so
    // the test expects no ".update" line from these components.
    UpdateBatch updateBatch() const override { return &Batched::tickAll; }

private:
    // Needs n of at least 1 and only Batched pointers: the line goes to the first element's
    // journal, reached by an unchecked cast.
    static void tickAll(Component* const* cs, size_t n) {
        std::string line = "batch:";
        for (size_t i = 0; i < n; ++i)
            line += (i ? "," : "") + cs[i]->gameObject().name();
        static_cast<Batched*>(cs[0])->j_.lines.push_back(line);
    }
    Journal& j_;
};

// A run is the consecutive ticks of one batch type: another type splits it, ticks that are
// off or removed are left out without splitting it, and the walk order around it holds.
TEST_F(LifecycleTest, ConsecutiveBatchedTicksRunAsOneCall) {
    std::map<std::string, GameObject*> objects;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"})
        objects[name] = &make(name);
    auto on = [&](const char* name) -> GameObject& { return *objects[name]; };
    on("a").addComponent<Batched>(j);
    on("b").addComponent<Batched>(j).setEnabled(false);
    on("c").addComponent<Batched>(j);
    Batched& gone = on("d").addComponent<Batched>(j);
    on("e").addComponent<Batched>(j);
    on("f").addComponent<Probe>(j);
    on("g").addComponent<Batched>(j);
    engine->frame();
    destroyImmediate(gone);
    j.lines.clear();
    engine->frame();
    std::erase(j.lines, "f.fixed");
    // b is off and d is gone, so a, c and e form one run. The unbatched f closes it, which leaves
    // g as a run of one, still called as a batch.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"batch:a,c,e", "f.update", "batch:g"}));
}

} // namespace
