/*
 * Builds small object trees with placeholders, resolves them singly or through a whole-tree pass,
 * and checks the children, transforms and object counts that result. Resolving puts a copy of the
 * template where the placeholder was and destroys the placeholder, so the tests watch it through a
 * Ref, which turns false once its object is gone. Templates are ordinary objects in the same scene
 * and must come through unchanged.
 */
#include "EngineFixture.h"

#include "VectorExpect.h"
#include "camera/AutoCreateInstance.h"
#include "platform/core/GameObject.h"
#include "util/Utils.h"

#include <string>
#include <vector>

using namespace vx;

namespace {

using test::expectNear;

class AutoCreateInstanceTest : public test::EngineTest {
protected:
    // A null source is allowed and gives a placeholder with nothing to create.
    AutoCreateInstance& placeholder(const char* name, GameObject* source,
                                    Transform* parent = nullptr) {
        AutoCreateInstance& p = make(name, parent).addComponent<AutoCreateInstance>();
        p.instanceTemplate = source;
        return p;
    }
    // Names in child order, so comparisons also catch a copy added at the wrong position.
    static std::vector<std::string> childNames(const Transform& t) {
        std::vector<std::string> out;
        for (const Transform* c : t.children())
            out.push_back(c->gameObject().name());
        return out;
    }
};

TEST_F(AutoCreateInstanceTest, APlaceholderWithoutTemplateStaysAndYieldsNothing) {
    AutoCreateInstance& p = placeholder("slot", nullptr);
    Ref<GameObject> slot(p.gameObject());
    EXPECT_EQ(p.createObjectAndDeleteSelf(), nullptr);
    EXPECT_TRUE(slot);
    // The whole-tree pass must leave an empty placeholder in place as well, not just the direct
    // call.
    Utils::createAllCreators(slot->transform());
    EXPECT_TRUE(slot);
}

TEST_F(AutoCreateInstanceTest,
       TheCopyTakesThePlaceholdersPlaceAndItsNestedPlaceholdersAreResolved) {
    // The template "house" holds a placeholder "door_slot" for "door".
    GameObject& door = make("door");
    GameObject& house = make("house");
    // Away from the placeholder, so a copy that kept the template's own position would fail the
    // checks below.
    house.transform().setPosition({50, 0, 0});
    make("roof", &house.transform());
    placeholder("door_slot", &door, &house.transform()).transform().setLocalPosition({0, 0, -1});

    GameObject& street = make("street");
    street.transform().setPosition({0, 10, 0});
    // With the parent scaled by 2 and moved up 10, the placeholder's world position (4, 10, 6) is
    // local (2, 0, 3). Mixing up the two spaces when placing the copy would therefore show.
    street.transform().setLocalScale({2, 2, 2});
    AutoCreateInstance& p = placeholder("house_slot", &house, &street.transform());
    p.transform().setPosition({4, 10, 6});
    p.transform().setEulerAngles({0, 90, 0});
    p.transform().setLocalScale({0.5f, 0.5f, 0.5f});
    Ref<GameObject> slot(p.gameObject());

    // Destroys the placeholder, so p must not be used after this call.
    GameObject* copy = p.createObjectAndDeleteSelf();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(slot) << "the placeholder goes at once";
    EXPECT_EQ(copy->transform().parent(), &street.transform());
    expectNear(copy->transform().position(), {4, 10, 6});
    expectNear(copy->transform().eulerAngles(), {0, 90, 0});
    expectNear(copy->transform().localScale(), {0.5f, 0.5f, 0.5f});
    // The nested placeholder became a door, where the placeholder was in the copy.
    EXPECT_EQ(childNames(copy->transform()), (std::vector<std::string>{"roof", "door"}));
    expectNear(copy->transform().find("door")->localPosition(), {0, 0, -1});
    // The template itself keeps its placeholder.
    EXPECT_EQ(childNames(house.transform()), (std::vector<std::string>{"roof", "door_slot"}));
}

TEST_F(AutoCreateInstanceTest, CreateAllCreatorsRunsEveryActivePlaceholderOfTheTreeOnce) {
    GameObject& gem = make("gem");
    GameObject& level = make("level");
    placeholder("a", &gem, &level.transform());
    GameObject& hidden = make("hidden", &level.transform());
    hidden.setActive(false);
    placeholder("b", &gem, &hidden.transform());
    // A placeholder inside another one's object goes with it, before its own turn comes.
    AutoCreateInstance& outer = placeholder("c", &gem, &level.transform());
    placeholder("c_inner", &gem, &outer.transform());

    const size_t before = engine->scene().objectCount();
    Utils::createAllCreators(level.transform());
    // "hidden" was there already; the two gems, for "a" and "c", are added after it.
    EXPECT_EQ(childNames(level.transform()), (std::vector<std::string>{"hidden", "gem", "gem"}));
    // "b" is active itself but has an inactive parent, which is enough for the pass to skip it.
    EXPECT_EQ(childNames(hidden.transform()), std::vector<std::string>{"b"});
    // Three placeholders gone, two gems made.
    EXPECT_EQ(engine->scene().objectCount(), before - 1);
}

TEST_F(AutoCreateInstanceTest, ATemplateThatHoldsItsOwnPlaceholderChangesNothing) {
    // Its copy would hold a placeholder for a copy of itself, and so on without end.
    GameObject& tree = make("tree");
    // The placeholder is a child of the very object it would copy.
    AutoCreateInstance& p = placeholder("branch", &tree, &tree.transform());
    const size_t before = engine->scene().objectCount();
    EXPECT_EQ(p.createObjectAndDeleteSelf(), nullptr);
    Utils::createAllCreators(tree.transform());
    // An unchanged count shows that no partial copy was left behind by either call.
    EXPECT_EQ(engine->scene().objectCount(), before);
    EXPECT_EQ(childNames(tree.transform()), std::vector<std::string>{"branch"});
}

} // namespace
