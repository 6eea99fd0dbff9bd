/*
 * Checks how alpha and colour tweens choose the images, texts and materials they drive, and which
 * colours those show along the way. Tests build a small tree under the panel, configure an Actions
 * component on it, start it with runAction and step the engine by frames. The targets are gathered
 * when the tween is first initialised, so changes to the tree before and after that moment have
 * different effects, and several tests turn on that order.
 */
#include "TweenFixture.h"

#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "util/Utils.h"

#include <memory>

using namespace vx;
using Kind = Actions::enType;

namespace {

class ActionsColorTest : public test::EngineTest {
protected:
    // Initialised after the base class has created the engine, which make() needs.
    GameObject& panel = make("panel", nullptr, true);

    Image& image(GameObject& parent, Color c, const char* name = "icon") {
        Image& img = make(name, &parent.transform(), true).addComponent<Image>();
        img.setColor(c);
        return img;
    }
    // Sets nothing but the kind, so the caller has to fill in the end values before runAction,
    // which shows the start state at once.
    Actions& colorTween(GameObject& go, Kind kind) {
        Actions& a = go.addComponent<Actions>();
        a.type = kind;
        return a;
    }
    // Four of these steps cover the default duration of one second.
    void quarter(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine->frame(0.25f);
    }
};

TEST_F(ActionsColorTest, AlphaShortcutFadesEveryImageFromItsOwnAlpha) {
    Image& a = image(panel, {1, 0, 0, 1});
    Image& b = image(panel, {0, 1, 0, 0.5f});
    Image& nested = image(a.gameObject(), {0, 0, 1, 0.8f});
    int calls = 0;
    Utils::AlphaTo(panel.transform(), 3, 1, 0, [&] { ++calls; });
    // Half of the 3 seconds has passed here, so each image shows half of its own starting alpha: 1
    // gives 0.5, 0.5 gives 0.25 and 0.8 gives 0.4. A common start value would make them all equal.
    engine->runFrames(90);
    EXPECT_NEAR(a.color().a, 0.5f, 1e-3f);
    EXPECT_NEAR(b.color().a, 0.25f, 1e-3f);
    EXPECT_NEAR(nested.color().a, 0.4f, 1e-3f);
    EXPECT_EQ(b.color().g, 1) << "colour channels are kept";
    // One frame more than the remaining 90, so that rounding in the summed frame times cannot
    // leave the tween just short of its end.
    engine->runFrames(91);
    EXPECT_EQ(a.color(), Color(1, 0, 0, 0));
    EXPECT_EQ(b.color(), Color(0, 1, 0, 0));
    EXPECT_EQ(nested.color(), Color(0, 0, 1, 0));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(panel.getComponent<Actions>(), nullptr);
}

TEST_F(ActionsColorTest, DescendantsInactiveAtInitialisationAreNeverFaded) {
    Image& shown = image(panel, {1, 1, 1, 1});
    Image& hidden = image(panel, {1, 1, 1, 1}, "hidden");
    hidden.gameObject().setActive(false);
    Actions& fade = colorTween(panel, Kind::AlphaTo);
    fade.alphaFrom = 1;
    fade.alphaTo = 0;
    fade.runAction();
    // Shown again before the second run, yet still left out: the second runAction reuses the
    // targets of the first.
    hidden.gameObject().setActive(true);
    fade.runAction();
    quarter(4);
    EXPECT_FLOAT_EQ(shown.color().a, 0);
    EXPECT_FLOAT_EQ(hidden.color().a, 1);
    EXPECT_EQ(fade.colorTargetCount(), 1u);
}

TEST_F(ActionsColorTest, FadePreparedOnAnInactiveObjectFindsItsTargets) {
    Image& own = panel.addComponent<Image>();
    Image& child = image(panel, {1, 1, 1, 1});
    // The child stays active itself and is hidden only through its parent, so it still counts as a
    // target. Both images take the start alpha of 0 although no frame runs.
    panel.setActive(false);
    Actions& fade = colorTween(panel, Kind::AlphaTo);
    fade.alphaFrom = 0;
    fade.alphaTo = 1;
    fade.runAction();
    EXPECT_EQ(fade.colorTargetCount(), 2u);
    EXPECT_FLOAT_EQ(own.color().a, 0);
    EXPECT_FLOAT_EQ(child.color().a, 0);
}

TEST_F(ActionsColorTest, TargetsAreImagesTextsAndMaterialsOfTheObjectAndItsDescendants) {
    Material shared;
    shared.setColor({0.5f, 0.5f, 0.5f, 1});
    GameObject& child = make("child", &panel.transform(), true);
    Text& text = panel.addComponent<Text>();
    text.setColor({0, 0, 0, 1});
    Image& childImage = child.addComponent<Image>();
    childImage.setColor({1, 1, 1, 1});
    MeshRenderer& renderer = panel.addComponent<MeshRenderer>();
    renderer.setSharedMaterial(&shared);
    Image& ownImage = panel.addComponent<Image>();
    ownImage.setColor({0, 1, 1, 1});

    // The four targets are the panel's text, image and material and the child's image; restricting
    // the tween to its own object drops the last one.
    struct Case {
        const char* name;
        bool selfOnly;
        size_t targets;
    };
    for (Case c : {Case{"with descendants", false, 4}, Case{"this object only", true, 3}}) {
        SCOPED_TRACE(c.name);
        Actions& tint = colorTween(panel, Kind::ColorTo);
        tint.dontAffactChildren = c.selfOnly;
        tint.useSharedMaterial = true;
        // Starts every target at its current colour instead of colorFrom. The text goes from red 0
        // to 0.5 and the material from 0.5 to 0.75 in the same half second.
        tint.useOriginalColor = true;
        tint.colorTo = {1, 0, 0, 1};
        tint.runAction();
        EXPECT_EQ(tint.colorTargetCount(), c.targets);
        quarter(2);
        // Half way from each target's own colour.
        EXPECT_EQ(ownImage.color(), Color(0.5f, 0.5f, 0.5f, 1));
        EXPECT_EQ(text.color(), Color(0.5f, 0, 0, 1));
        EXPECT_EQ(shared.color(), Color(0.75f, 0.25f, 0.25f, 1));
        EXPECT_EQ(childImage.color(), c.selfOnly ? Color(1, 1, 1, 1) : Color(1, 0.5f, 0.5f, 1));
        // The first tween must be gone and the colours restored before the next case, which again
        // starts from the colours it finds.
        destroyImmediate(tint);
        ownImage.setColor({0, 1, 1, 1});
        childImage.setColor({1, 1, 1, 1});
        text.setColor({0, 0, 0, 1});
        shared.setColor({0.5f, 0.5f, 0.5f, 1});
    }
}

// With useSharedMaterial left unset the tween works on the renderer's own material, so the shared
// one stays white throughout.
TEST_F(ActionsColorTest, OwnMaterialsLeaveTheSharedOneAlone) {
    Material shared;
    shared.setColor({1, 1, 1, 1});
    MeshRenderer& r = panel.addComponent<MeshRenderer>();
    r.setSharedMaterial(&shared);
    Actions& tint = colorTween(panel, Kind::ColorTo);
    tint.colorFrom = {0, 0, 0, 1};
    tint.colorTo = {0, 0, 1, 1};
    tint.runAction(true);
    EXPECT_EQ(r.material()->color(), Color(0, 0, 1, 1)) << "a reverse run starts at the end";
    quarter(4);
    EXPECT_EQ(r.material()->color(), Color(0, 0, 0, 1));
    EXPECT_EQ(shared.color(), Color(1, 1, 1, 1));
}

TEST_F(ActionsColorTest, ColourTargetsGoneSinceCollectionAreSkipped) {
    image(panel, {1, 1, 1, 1});
    Image& survivor = image(panel, {1, 1, 1, 1});
    Actions& fade = colorTween(panel, Kind::AlphaTo);
    fade.alphaFrom = 1;
    fade.alphaTo = 0;
    fade.runAction();
    // Removes only the Image of the first child, after it was collected. The tween must pass over
    // the lost entry and still finish the second image.
    destroyImmediate(*panel.transform().getChild(0)->gameObject().getComponent<Image>());
    quarter(4);
    EXPECT_FLOAT_EQ(survivor.color().a, 0);
}

} // namespace
