/*
 * Checks what instantiate makes of a prefab or a live object: references into the copied tree move
 * to the copy and others stay, hooks run as for new components, and placement follows the given
 * parent. The last tests replace the active scene instead, at once with changeScene or at the end
 * of the frame with requestSceneChange. Where hook order matters, the shared journal is cleared
 * before the step under test.
 */
#include "AssetFixture.h"

#include "platform/assets/Instantiate.h"
#include "platform/assets/Prefab.h"
#include "platform/core/RectTransform.h"

using namespace vx;
using namespace assettest;

namespace {

class InstantiateTest : public AssetTest {
protected:
    Prefab& flowerPrefab() {
        auto* p = res.load<Prefab>("prefabs/flower");
        EXPECT_NE(p, nullptr);
        return *p;
    }
};

TEST_F(InstantiateTest, EachFlowerCopyPointsAtItsOwnTopAndOutlivesASibling) {
    GameObject& field = make("flowers");
    Prefab& prefab = flowerPrefab();
    // Held as Ref and not as plain pointers, since a Ref reports empty once its object is
    // destroyed, which is checked below.
    std::vector<Ref<GameObject>> copies;
    for (int i = 0; i < 3; ++i) {
        GameObject* copy = instantiate(prefab, &field.transform());
        ASSERT_NE(copy, nullptr);
        copy->transform().setLocalPosition({static_cast<float>(i), 0, 0});
        copies.emplace_back(copy);
    }
    ASSERT_EQ(field.transform().childCount(), 3);
    for (auto& c : copies) {
        auto* flower = c->getComponent<Flower>();
        ASSERT_NE(flower, nullptr);
        Transform* ownTop = c->transform().find("top");
        ASSERT_NE(ownTop, nullptr);
        EXPECT_EQ(flower->top.get(), ownTop);
        EXPECT_TRUE(flower->topWiredAtCreate);
        EXPECT_EQ(flower->creates, 1);
        EXPECT_FLOAT_EQ(flower->size, 1.5f);
    }
    // The template still points at its own child.
    auto* templ = prefab.root()->getComponent<Flower>();
    EXPECT_EQ(templ->top.get(), prefab.root()->transform().find("top"));

    Ref<Transform> firstTop = copies[0]->getComponent<Flower>()->top;
    destroy(*copies[1]);
    engine->frame();
    EXPECT_TRUE(copies[1].empty());
    EXPECT_EQ(field.transform().childCount(), 2);
    for (int i : {0, 2}) {
        auto* flower = copies[static_cast<size_t>(i)]->getComponent<Flower>();
        EXPECT_EQ(flower->top.get(), copies[static_cast<size_t>(i)]->transform().find("top"));
        // The x is the place i given to the copy above; the y of 1.25 is not set here and comes
        // with the prefab.
        EXPECT_EQ(flower->top->position(), Vector3(static_cast<float>(i), 1.25f, 0));
    }
    destroy(*copies[0]);
    engine->frame();
    // A Ref to a child empties too when the copy above it is destroyed, while the remaining copy
    // keeps its own top.
    EXPECT_TRUE(firstTop.empty());
    EXPECT_TRUE(copies[2]->getComponent<Flower>()->top);
}

TEST_F(InstantiateTest, ReferencesOutsideTheCopiedTreeAreKept) {
    GameObject& outside = make("outside");
    GameObject& root = make("root");
    GameObject& a = make("a", &root.transform());
    auto& s = root.addComponent<Spawner>();
    // The targets lie on both sides of the copied tree: a is inside root, while outside and the
    // prefab's template are not. Only the references to a may move to the copy.
    s.outside = &outside;
    s.any = &a.transform();
    s.points = {Ref<Transform>(&a.transform()), Ref<Transform>(&outside.transform())};
    s.prefab = flowerPrefab().root();

    GameObject* copy = instantiate(root);
    ASSERT_NE(copy, nullptr);
    auto* c = copy->getComponent<Spawner>();
    GameObject* copyA = &copy->transform().find("a")->gameObject();
    EXPECT_EQ(c->outside.get(), &outside);
    EXPECT_EQ(c->any.get(), &copyA->transform());
    EXPECT_EQ(c->points[0].get(), &copyA->transform());
    EXPECT_EQ(c->points[1].get(), &outside.transform());
    EXPECT_EQ(c->prefab.get(), flowerPrefab().root());
    // The original is untouched.
    EXPECT_EQ(s.any.get(), &a.transform());
}

TEST_F(InstantiateTest, CopyGetsHooksAsNewComponentsDoInactiveAndDisabledIncluded) {
    GameObject& root = make("root");
    root.addComponent<HookProbe>();
    GameObject& off = make("off", &root.transform());
    off.addComponent<HookProbe>();
    off.setActive(false);
    GameObject& quiet = make("quiet", &root.transform());
    quiet.addComponent<HookProbe>().setEnabled(false);
    // The originals get their first hooks in this frame, and clearing the journal afterwards
    // leaves it to the copy alone.
    engine->frame();
    journal().clear();

    GameObject* copy = instantiate(root);
    ASSERT_NE(copy, nullptr);
    // The object "off" is missing because an inactive object gets its create hook only on
    // activation. The object "quiet" is active with a disabled component, so it gets create but no
    // enable.
    EXPECT_EQ(journal(), (std::vector<std::string>{"root.create", "root.enable", "quiet.create"}));
    journal().clear();
    engine->frame();
    EXPECT_EQ(journal(), (std::vector<std::string>{"root.start"}));
    journal().clear();
    GameObject& copyOff = copy->transform().find("off")->gameObject();
    EXPECT_FALSE(copyOff.activeSelf());
    EXPECT_FALSE(
        copy->transform().find("quiet")->gameObject().getComponent<HookProbe>()->enabled());
    copyOff.setActive(true);
    // Activation runs the delayed hooks within setActive, with no frame in between.
    EXPECT_EQ(journal(), (std::vector<std::string>{"off.create", "off.enable"}));
}

TEST_F(InstantiateTest, PlacementUnderAParentKeepsLocalOrWorldValues) {
    GameObject& parent = make("parent");
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setLocalScale({2, 2, 2});
    GameObject& original = make("original");
    original.transform().setPosition({1, 2, 3});
    original.transform().setLocalEulerAngles({0, 90, 0});

    GameObject* local = instantiate(original, &parent.transform(), false);
    EXPECT_EQ(local->transform().localPosition(), Vector3(1, 2, 3));
    // The kept local values pass through the parent's scale of 2 and its offset of 10 on x: 10 + 2
    // * 1 = 12, 2 * 2 = 4 and 2 * 3 = 6.
    EXPECT_EQ(local->transform().position(), Vector3(12, 4, 6));

    GameObject* world = instantiate(original, &parent.transform(), true);
    EXPECT_EQ(world->transform().position(), Vector3(1, 2, 3));
    // To keep a world scale of 1 below a parent scaled by 2, the copy's local scale has to become
    // 0.5.
    EXPECT_EQ(world->transform().lossyScale(), Vector3(1, 1, 1));
    EXPECT_NEAR(world->transform().eulerAngles().y, 90, 1e-3);

    // A child copied without a parent becomes a root at the child's world placement.
    GameObject* root = instantiate(*local);
    EXPECT_EQ(root->transform().parent(), nullptr);
    EXPECT_EQ(root->transform().position(), Vector3(12, 4, 6));
}

TEST_F(InstantiateTest, CopyInsideItsOwnOriginalCopiesTheOriginalTreeOnce) {
    GameObject& root = make("root");
    make("kid", &root.transform());
    GameObject* copy = instantiate(root, &root.transform());
    ASSERT_NE(copy, nullptr);
    // The kid and the copy make two children. The copy holds the kid alone, so it was not copied
    // into itself although it hangs below its own original.
    EXPECT_EQ(root.transform().childCount(), 2);
    EXPECT_EQ(copy->transform().childCount(), 1);
}

TEST_F(InstantiateTest, DataListenersFollowTheCopy) {
    auto* prefab = res.load<Prefab>("ui/panel");
    ASSERT_NE(prefab, nullptr);
    GameObject& canvas = make("Canvas", nullptr, true);
    GameObject* a = instantiate(*prefab, &canvas.transform());
    GameObject* b = instantiate(*prefab, &canvas.transform());
    ASSERT_TRUE(a && b);
    auto* clickerA = a->transform().find("btn_ok")->gameObject().getComponent<Clicker>();
    // Only the button of the first copy fires, so the listener must have been moved to that copy's
    // panel; the second copy and the template stay at 0.
    clickerA->clicked.invoke();
    auto* panelA = a->getComponent<Panel>();
    auto* panelB = b->getComponent<Panel>();
    EXPECT_EQ(panelA->clicks, 1);
    EXPECT_EQ(panelA->added, 5);
    EXPECT_EQ(panelA->last.get(), &clickerA->gameObject());
    EXPECT_EQ(panelB->clicks, 0);
    EXPECT_EQ(prefab->root()->getComponent<Panel>()->clicks, 0);
    auto* rect =
        dynamic_cast<RectTransform*>(&a->transform().find("btn_ok")->gameObject().transform());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->sizeDelta(), Vector2(200, 80));
}

TEST_F(InstantiateTest, LoadingASceneReplacesTheActiveOneWithLiveCopies) {
    make("old");
    Scene* live = res.changeScene("scenes/garden");
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(&scene(), live);
    EXPECT_EQ(live->name(), "garden");
    EXPECT_EQ(live->find("old"), nullptr);
    GameObject* field = live->find("level_parent/field");
    GameObject* label = live->find("Canvas/label");
    ASSERT_TRUE(field && label);
    EXPECT_EQ(field->getComponent<Flower>()->top.get(), &label->transform());
    // The fixture cleared the journal before the load, so these hooks come from the new scene. No
    // start is listed, since no frame has run yet.
    EXPECT_EQ(journal(), (std::vector<std::string>{"label.create", "label.enable"}));

    LogCapture log;
    // A scene that fails to load gives null and must leave the current scene active and in place.
    EXPECT_EQ(res.changeScene("broken/unknown_type"), nullptr);
    EXPECT_EQ(&scene(), live);
    EXPECT_EQ(res.changeScene("scenes/none"), nullptr);
    EXPECT_EQ(&scene(), live);
}

TEST_F(InstantiateTest, DeferredSceneChangeHappensAtTheEndOfTheFrame) {
    make("old");
    ASSERT_TRUE(res.requestSceneChange("scenes/garden"));
    // The request alone changes nothing: the old scene can still be used until the frame ends.
    EXPECT_NE(scene().find("old"), nullptr);
    engine->frame();
    EXPECT_EQ(scene().find("old"), nullptr);
    EXPECT_NE(scene().find("Canvas/label"), nullptr);
}

} // namespace
