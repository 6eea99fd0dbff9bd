/*
 * Exercises Resources from path to finished asset: picking a loader, caching, resolving
 * references, reporting faults and unloading. A load is judged by the returned pointer and, where
 * a LogCapture is open, by the log lines it left: none for a missing asset, one for a faulty one.
 * Tests that need files of their own write them into a ScratchRoot and call setRoot before the
 * first load. The loaders for Blob and Holder register themselves during static initialization, so
 * they are in place before a test asks for those kinds.
 */
#include "AssetFixture.h"

#include "platform/assets/Json.h"
#include "platform/assets/Prefab.h"
#include "platform/assets/TreeReadContext.h"
#include "platform/core/RectTransform.h"

#include <cstdlib>
#include <unistd.h>

using namespace vx;
using namespace assettest;

namespace {

// Adds nothing to AssetTest; TEST_F takes the suite name from the fixture class, so this gives
// these tests a name of their own.
class ResourcesTest : public AssetTest {};

TEST_F(ResourcesTest, LoadsAPrefabByPathWithoutExtensionAndCachesIt) {
    auto* prefab = res.load<Prefab>("prefabs/flower");
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(prefab->path(), "prefabs/flower");
    EXPECT_EQ(prefab->kind(), "prefab");
    EXPECT_EQ(prefab->name(), "flower");
    EXPECT_EQ(res.load<Prefab>("prefabs/flower"), prefab);
    // Asking for the base type must find the same cached object, not build a second one.
    EXPECT_EQ(res.load<Asset>("prefabs/flower"), prefab);

    GameObject* root = prefab->root();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->scene().isLive());
    EXPECT_EQ(&root->scene(), &prefab->templateScene());
    // The template is not in the live scene, and its components got no hooks.
    EXPECT_EQ(scene().objectCount(), 0u);
    auto* flower = root->getComponent<Flower>();
    ASSERT_NE(flower, nullptr);
    // A count of 0 shows that onCreate did not run, yet the fields below are already filled:
    // reading data and running hooks are separate steps.
    EXPECT_EQ(flower->creates, 0);
    // The reference must point into the template's own tree, so it is compared by address with the
    // child that find returns.
    EXPECT_EQ(flower->top.get(), root->transform().find("top"));
    EXPECT_FLOAT_EQ(flower->size, 1.5f);
    EXPECT_EQ(flower->tint, Color(1, 0.8f, 0, 1));

    Transform* top = root->transform().find("top");
    EXPECT_EQ(top->localPosition(), Vector3(0, 1.25f, 0));
    EXPECT_NEAR(top->localEulerAngles().y, 45, 1e-3);
    GameObject& petal = top->find("petal")->gameObject();
    EXPECT_FALSE(petal.activeSelf());
    EXPECT_EQ(petal.layer(), 4);
    EXPECT_EQ(root->transform().find("stem")->gameObject().layer(), 8);
}

TEST_F(ResourcesTest, ReadsAssetReferencesAndRectTransforms) {
    auto* spawner = res.load<Prefab>("prefabs/spawner");
    ASSERT_NE(spawner, nullptr);
    auto* s = spawner->root()->getComponent<Spawner>();
    ASSERT_NE(s, nullptr);
    // Comparing addresses works because the flower prefab is cached: the load made for the
    // reference and the load made here yield one template.
    EXPECT_EQ(s->prefab.get(), res.load<Prefab>("prefabs/flower")->root());
    ASSERT_TRUE(s->notes);
    EXPECT_EQ(s->notes->text(), "level one: 3 regions\n");
    EXPECT_EQ(s->mode, SpawnMode::Burst);
    ASSERT_EQ(s->points.size(), 2u);
    EXPECT_EQ(s->points[1]->localPosition(), Vector3(-1, 0, 0));
    // A field typed as the base Component can hold a Transform; here it names the same one as
    // points[0].
    EXPECT_EQ(s->any.get(), s->points[0].get());

    auto* panel = res.load<Prefab>("ui/panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->root()->layer(), 5);
    // find returns a plain Transform pointer, so the cast is what proves that the file produced a
    // RectTransform.
    auto* btn = dynamic_cast<RectTransform*>(panel->root()->transform().find("btn_ok"));
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->sizeDelta(), Vector2(200, 80));
    EXPECT_EQ(btn->anchoredPosition(), Vector2(0, 60));
    EXPECT_FLOAT_EQ(btn->anchoredPosition3D().z, -1);
    EXPECT_EQ(btn->anchorMin(), Vector2(0.5f, 0));
}

TEST_F(ResourcesTest, AnyOtherFileIsText) {
    auto* text = res.load<TextAsset>("data/level_1");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->kind(), "text");
    EXPECT_EQ(text->bytes(), "level one: 3 regions\n");
    // The file exists, but as text. A request for a type it cannot supply gives null, not an
    // object of the wrong type.
    EXPECT_EQ(res.load<Prefab>("data/level_1"), nullptr);
}

TEST_F(ResourcesTest, MissingIsEmptyAndSilent) {
    // Opened before the first request so that it sees whatever the three lookups log. Silence
    // applies to direct requests; a reference to a missing asset inside a file is an error, as
    // broken/missing_asset shows below.
    LogCapture log;
    EXPECT_EQ(res.load<Asset>("prefabs/none"), nullptr);
    EXPECT_EQ(res.load<Prefab>("nowhere/at/all"), nullptr);
    EXPECT_FALSE(res.exists("prefabs/none"));
    EXPECT_TRUE(log.entries().empty());
}

// Each fault class of scene data: exactly one log line naming the file and the place, an empty
// result, nothing left behind, and no second line when asked again.
TEST_F(ResourcesTest, EachLoadErrorGivesOneClearLineAndEmpty) {
    struct Case {
        const char* path;
        // Fragments that must each occur in the message. They are searched for separately, so
        // neither their order nor the words between them are checked.
        std::vector<const char*> parts;
    } cases[] = {
        {"broken/syntax",
         {"broken/syntax.json:4:28: JSON syntax error", "unexpected string literal; expected '}'"}},
        {"broken/unknown_type",
         {"broken/unknown_type.json: object 'root/kid', components[0]: ",
          "unknown component type 'Flowr'"}},
        {"broken/unknown_field",
         {"broken/unknown_field.json: object 'root', component 'Flower': ",
          "unknown field 'sise' of component type 'Flower'"}},
        {"broken/wrong_type",
         {"broken/wrong_type.json: ", "object 'root', component 'Flower', field 'size'",
          "expected a number, got a string"}},
        {"broken/missing_ref",
         {"broken/missing_ref.json: ", "object 'root', component 'Flower', field 'top'",
          "reference path 'tpo' names no object in this file"}},
        {"broken/cycle",
         {"broken/cycle.json: ", "field 'prefab'", "refers back to a file still being loaded"}},
        {"broken/missing_asset",
         {"broken/missing_asset.json: ", "field 'prefab'", "asset 'prefabs/none' does not exist"}},
        {"broken/unknown_kind", {"broken/unknown_kind.json: ", "unknown asset type 'gizmo'"}},
        {"broken/escape",
         {"broken/escape.json: ", "field 'notes'",
          "asset path '../assets/data/level_1' is refused"}},
        {"broken/wrong_asset",
         {"broken/wrong_asset.json: ", "field 'notes'",
          "asset 'prefabs/flower' is a prefab, not what the field holds"}},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(res.load<Prefab>(c.path), nullptr) << c.path;
        // An ASSERT, because the next line indexes entry 0 and would read out of bounds on an
        // empty log.
        ASSERT_EQ(log.entries().size(), 1u) << c.path;
        const Log::Entry& line = log.entries()[0];
        EXPECT_EQ(line.level, LogLevel::Error);
        for (const char* part : c.parts)
            EXPECT_NE(line.message.find(part), std::string::npos)
                << c.path << ": '" << part << "' missing from: " << line.message;
        // Still under the same capture: a count that stays at 1 means the second request returned
        // null without logging again.
        EXPECT_EQ(res.load<Prefab>(c.path), nullptr);
        EXPECT_EQ(log.entries().size(), 1u) << c.path;
    }
    // Checked after all the failures, so an object that one of them left in the live scene would
    // show up here.
    EXPECT_EQ(scene().objectCount(), 0u);
}

TEST_F(ResourcesTest, PathsThatLeaveTheRootAreRefused) {
    ScratchRoot scratch;
    scratch.write("inside.txt", "in");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // links are made and followed.
    std::ofstream(scratch.outside() / "secret.txt") << "out";
    std::filesystem::create_symlink(scratch.outside() / "secret.txt", scratch.root() / "link.txt");
    std::filesystem::create_directory_symlink(scratch.outside(), scratch.root() / "up");
    std::filesystem::create_symlink(scratch.root() / "inside.txt", scratch.root() / "near.txt");
    res.setRoot(scratch.root());

    // These two loads must succeed first; otherwise the refusals below could come from a root that
    // serves nothing.
    ASSERT_NE(res.load<TextAsset>("inside"), nullptr);
    ASSERT_NE(res.load<TextAsset>("near"), nullptr); // a link that stays inside is fine
    for (const char* path :
         {"../secret", "/etc/passwd", "up/../../secret", "./inside", "a//b", "link", "up/secret"}) {
        // A fresh capture for each path. The count of 1 is taken after both load and exists, so
        // the pair together may log a single refusal.
        LogCapture log;
        EXPECT_EQ(res.load<TextAsset>(path), nullptr) << path;
        EXPECT_FALSE(res.exists(path)) << path;
        EXPECT_EQ(log.count("is refused"), 1) << path;
    }
}

class Blob : public Asset {
public:
    // The how string records which loader built the object: "ext:" for the file extension, "json:"
    // for the type named in a JSON file.
    explicit Blob(std::string how) : Asset("blob"), how(std::move(how)) {}
    std::string how;
};
// A second type for the same ".blob" extension, so that only the wanted type can tell the two
// loaders apart.
class OtherBlob : public Asset {
public:
    OtherBlob() : Asset("other") {}
};

// Registration happens while this constant is initialized. The && chain runs left to right, which
// puts Blob ahead of OtherBlob for ".blob"; swapping them would change what load<Asset>("a")
// returns. A registration that returns false also stops the ones after it.
const bool blobLoaders =
    Resources::addLoader<Blob>(".blob",
                               [](const LoadRequest& r) {
                                   // The text passed to fail reaches the log behind the file name,
                                   // giving "empty.blob: an empty blob", and the load yields null.
                                   if (r.bytes.empty()) r.fail("an empty blob");
                                   return std::make_unique<Blob>("ext:" + r.bytes);
                               }) &&
    Resources::addLoader<OtherBlob>(
        ".blob", [](const LoadRequest&) { return std::make_unique<OtherBlob>(); }) &&
    Resources::addJsonLoader<Blob>("blob", [](const LoadRequest& r) {
        return std::make_unique<Blob>("json:" + r.json->at("value").get<std::string>());
    });

TEST_F(ResourcesTest, LoadersRegisteredByOtherModulesPickByExtensionTypeAndWantedType) {
    ASSERT_TRUE(blobLoaders);
    ScratchRoot scratch;
    scratch.write("a.blob", "abc");
    scratch.write("b.json", R"({"type": "blob", "value": "v"})");
    scratch.write("empty.blob", "");
    res.setRoot(scratch.root());

    auto* a = res.load<Blob>("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->how, "ext:abc");
    EXPECT_EQ(res.load<Asset>("a"), a); // the first loader for the extension is the default
    // The wanted type overrides that default. The Blob already loaded from "a" must not be handed
    // back here, so a path alone does not identify a cached asset.
    EXPECT_NE(res.load<OtherBlob>("a"), nullptr);
    auto* b = res.load<Blob>("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->how, "json:v");

    LogCapture log;
    EXPECT_EQ(res.load<Blob>("empty"), nullptr);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].message, "empty.blob: an empty blob");
}

// A loader of another module reading an asset reference inside its own JSON file, as a
// material names its texture.
class Holder : public Asset {
public:
    Holder() : Asset("holder") {}
    Ref<TextAsset> text;
};
const bool holderLoader = Resources::addJsonLoader<Holder>("holder", [](const LoadRequest& r) {
    auto h = std::make_unique<Holder>();
    TreeReadContext ctx({}, &r.engine);
    // Names the place for error messages and has to stay alive during the read: a failure inside
    // it is reported as "bad.json: field 'text': ..." with this text in the middle.
    ReadContext::Scope s(ctx, "field 'text'");
    Codec<Ref<TextAsset>>::read(r.json->at("text"), h->text, ctx);
    return h;
});

TEST_F(ResourcesTest, OtherLoadersResolveAssetReferencesWithTheCodecs) {
    ASSERT_TRUE(holderLoader);
    ScratchRoot scratch;
    scratch.write("notes.txt", "hello");
    scratch.write("good.json", R"({"type": "holder", "text": {"asset": "notes"}})");
    scratch.write("bad.json", R"({"type": "holder", "text": {"asset": "nothing"}})");
    res.setRoot(scratch.root());
    auto* good = res.load<Holder>("good");
    ASSERT_NE(good, nullptr);
    ASSERT_TRUE(good->text);
    EXPECT_EQ(good->text->text(), "hello");
    LogCapture log;
    // The missing asset fails the whole holder; the caller does not get one with an empty text
    // reference.
    EXPECT_EQ(res.load<Holder>("bad"), nullptr);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].message, "bad.json: field 'text': asset 'nothing' does not exist");
}

TEST_F(ResourcesTest, UnloadAllEmptiesReferencesToCachedAssets) {
    // Held as Ref, not as raw pointers, because a Ref can still be asked whether its target exists
    // after unloadAll; a raw pointer would dangle.
    Ref<Prefab> prefab = res.load<Prefab>("prefabs/flower");
    Ref<GameObject> root = prefab->root();
    ASSERT_TRUE(root);
    res.unloadAll();
    EXPECT_TRUE(prefab.empty());
    EXPECT_TRUE(root.empty());
    // Unloading does not bar the path: the next request loads it afresh.
    EXPECT_NE(res.load<Prefab>("prefabs/flower"), nullptr);
}

TEST_F(ResourcesTest, RootComesFromTheEnvironmentFirst) {
    ScratchRoot scratch;
    ::setenv("VEXLORN_ASSETS", scratch.root().c_str(), 1);
    Engine other;
    // Must come before unsetenv, since the variable is read while these resources are set up. The
    // root is compared after the variable is gone, so it has to be a stored value.
    Resources& r = Resources::of(other);
    ::unsetenv("VEXLORN_ASSETS");
    EXPECT_EQ(r.root(), scratch.root());
    // Created once the variable is cleared, which shows that the scratch root belongs to the other
    // engine alone.
    Engine third;
    EXPECT_NE(Resources::of(third).root(), scratch.root());
}

} // namespace
