/*
 * Checks how a Material behaves as a value store and how a MeshRenderer chooses between a shared
 * material and its own clone. Setting a shared material only makes the renderer refer to it; the
 * first call to material() or materials() clones it into the slot, and drawing uses the clone from
 * then on. The last test feeds JSON to Material::fromJson with a lookup callback in place of the
 * asset loader, so no files are needed.
 */
#include "EngineFixture.h"

#include "platform/assets/Json.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"

using namespace vx;

namespace {

class MaterialTest : public test::EngineTest {};

TEST_F(MaterialTest, OwnMaterialIsAClonedOnFirstAccessAndLeavesTheSharedAlone) {
    // Each property set here differs from a fresh material, so a clone that dropped one of them
    // would be noticed below.
    Material shared("Standard");
    shared.setColor(Color::red());
    shared.setFloat("_Glossiness", 0.25f);
    shared.enableKeyword("_EMISSION");
    shared.setRenderQueue(2100);
    auto& a = make("a").addComponent<MeshRenderer>();
    auto& b = make("b").addComponent<MeshRenderer>();
    a.setSharedMaterial(Ref<Material>(shared));
    b.setSharedMaterial(Ref<Material>(shared));
    EXPECT_EQ(a.drawnMaterial(0), &shared);

    Material* own = a.material();
    ASSERT_NE(own, nullptr);
    // Asking for material() is what makes the clone. Code that only wants to look should use
    // sharedMaterial() or drawnMaterial(), which leave the renderer on the shared object.
    EXPECT_NE(own, &shared);
    EXPECT_EQ(a.material(), own) << "one instance per slot, made once";
    EXPECT_EQ(own->color(), Color::red());
    EXPECT_EQ(own->getFloat("_Glossiness"), 0.25f);
    EXPECT_TRUE(own->isKeywordEnabled("_EMISSION"));
    EXPECT_EQ(own->rawRenderQueue(), 2100);

    // Edits go to the clone after this point. Both the colour and the keyword list are changed,
    // because a shallow copy of either would show up in the shared material.
    own->setColor(Color::blue());
    own->disableKeyword("_EMISSION");
    EXPECT_EQ(shared.color(), Color::red());
    EXPECT_TRUE(shared.isKeywordEnabled("_EMISSION"));
    EXPECT_EQ(a.drawnMaterial(0), own);
    EXPECT_EQ(a.sharedMaterial(), &shared);
    EXPECT_EQ(b.drawnMaterial(0), &shared);

    // Changing the shared material reaches every renderer still drawing it.
    shared.setColor(Color::green());
    EXPECT_EQ(b.drawnMaterial(0)->color(), Color::green());
    EXPECT_EQ(a.drawnMaterial(0)->color(), Color::blue());

    // A new shared material replaces the instance.
    Material other("Unlit");
    // Assigning a shared material drops the clone and the edits made to it, so a pointer kept from
    // material() must not be used after this.
    a.setSharedMaterial(Ref<Material>(other));
    EXPECT_FALSE(a.hasOwnMaterial(0));
    EXPECT_EQ(a.drawnMaterial(0), &other);
}

TEST_F(MaterialTest, SlotsCloneOnTheirOwnAndDieWithTheRenderer) {
    Material m0, m1;
    auto& r = make("r").addComponent<MeshRenderer>();
    EXPECT_EQ(r.material(), nullptr) << "nothing to clone";
    // The middle slot is empty on purpose: materials() must keep it as null rather than close the
    // gap, so that indices still match the slots.
    r.setSharedMaterials({Ref<Material>(m0), Ref<Material>(), Ref<Material>(m1)});
    std::vector<Material*> own = r.materials();
    ASSERT_EQ(own.size(), 3u);
    EXPECT_NE(own[0], nullptr);
    EXPECT_EQ(own[1], nullptr);
    EXPECT_NE(own[2], &m1);
    EXPECT_EQ(r.drawnMaterial(2), own[2]);

    // A Ref does not keep its target alive. The handle turns empty once the renderer that owns the
    // clone is destroyed, which is how the test sees that the clone died with it.
    Ref<Material> handle(own[2]);
    destroyImmediate(r.gameObject());
    EXPECT_TRUE(handle.empty());
}

TEST_F(MaterialTest, ValuesByNameKeywordsAndQueues) {
    Material m("Standard");
    EXPECT_EQ(m.color(), Color::white());
    // A value that was never set reads as 0, so only hasFloat can tell an unset name from one set
    // to zero.
    EXPECT_EQ(m.getInt("_ZWrite"), 0);
    EXPECT_FALSE(m.hasFloat("_ZWrite"));
    m.setInt("_SrcBlend", 5);
    EXPECT_EQ(m.getFloat("_SrcBlend"), 5.0f) << "ints and floats share a slot";
    m.setFloat("_Cutoff", 0.75f);
    // Reading a float as an int cuts off the fraction: 0.75 gives 0, where rounding would give 1.
    EXPECT_EQ(m.getInt("_Cutoff"), 0);

    m.enableKeyword("_ALPHABLEND_ON");
    // Keywords form a set: enabling one twice stores it once, and disabling one that is absent
    // does nothing.
    m.enableKeyword("_ALPHABLEND_ON");
    m.enableKeyword("_ALPHATEST_ON");
    EXPECT_EQ(m.keywords().size(), 2u);
    m.disableKeyword("_ALPHABLEND_ON");
    m.disableKeyword("_NEVER_ON");
    EXPECT_EQ(m.keywords(), std::vector<std::string>{"_ALPHATEST_ON"});

    EXPECT_EQ(m.rawRenderQueue(), -1);
    EXPECT_EQ(m.renderQueue(), RenderQueue::Geometry);
    m.setRenderQueue(3000);
    EXPECT_EQ(m.renderQueue(), 3000);
    m.setRenderQueue(-1);
    m.setShaderName("UnlitTransparent");
    EXPECT_EQ(m.renderQueue(), RenderQueue::Transparent) << "-1 follows the shader";
    // Any negative queue is expected to be stored as -1, the value that means "take the queue from
    // the shader"; here -7 reads back as -1.
    m.setRenderQueue(-7);
    EXPECT_EQ(m.rawRenderQueue(), -1);

    Texture2D tex(1, 1);
    m.setMainTexture(Ref<Texture>(tex));
    auto copy = m.clone();
    EXPECT_EQ(copy->mainTexture(), &tex);
    EXPECT_EQ(copy->shaderName(), "UnlitTransparent");
    EXPECT_EQ(copy->getInt("_SrcBlend"), 5);
}

TEST_F(MaterialTest, MaterialFilesReadEveryKindOfValue) {
    Texture2D wall(2, 2);
    // Stands in for the asset loader. A null return is how the callback reports an unknown path,
    // and fromJson has to turn it into an error that names the path.
    auto find = [&](std::string_view p) -> Texture* {
        return p == "textures/wall" ? &wall : nullptr;
    };
    Json j = Json::parse(R"({"shader": "Standard", "color": "#FF000080", "renderQueue": 2450,
        "keywords": ["_ALPHATEST_ON"], "floats": {"_Cutoff": 0.5}, "ints": {"_ZWrite": 1},
        "colors": {"_EmissionColor": [0, 1, 0]}, "textures": {"_MainTex": "textures/wall"}})");
    std::string error;
    auto m = Material::fromJson(j, find, error);
    ASSERT_TRUE(m) << error;
    // The last two hex digits are alpha: 0x80 is 128, so alpha is 128 / 255, about 0.502.
    EXPECT_EQ(m->color(), (Color{1, 0, 0, 128 / 255.0f}));
    EXPECT_EQ(m->renderQueue(), 2450);
    EXPECT_TRUE(m->isKeywordEnabled("_ALPHATEST_ON"));
    EXPECT_EQ(m->getFloat("_Cutoff"), 0.5f);
    EXPECT_EQ(m->getInt("_ZWrite"), 1);
    EXPECT_EQ(m->getColor("_EmissionColor"), Color::green());
    EXPECT_EQ(m->mainTexture(), &wall);

    // Each entry holds one mistake and the text its message must contain, so the author of a
    // material file can find the wrong key. An unknown key is an error too, which catches
    // misspellings such as 'colour'.
    struct Bad {
        const char* json;
        const char* names;
    } bad[] = {
        {R"([1, 2])", "JSON object"},
        {R"({"shader": 3})", "'shader'"},
        {R"({"color": [1, 0]})", "'color'"},
        {R"({"color": "#GG0000"})", "'color'"},
        {R"({"renderQueue": 1.5})", "'renderQueue'"},
        {R"({"ints": {"_ZWrite": 0.5}})", "'_ZWrite'"},
        {R"({"textures": {"_MainTex": "textures/none"}})", "textures/none"},
        {R"({"colour": [1, 1, 1]})", "'colour': unknown key"},
    };
    for (const Bad& b : bad) {
        // The string is reused between cases; without the clear, a message left by an earlier case
        // could satisfy the search below.
        error.clear();
        EXPECT_FALSE(Material::fromJson(Json::parse(b.json), find, error)) << b.json;
        EXPECT_NE(error.find(b.names), std::string::npos) << b.json << " -> " << error;
    }
}

} // namespace
