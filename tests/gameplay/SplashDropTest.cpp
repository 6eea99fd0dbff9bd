/*
 * Lets small balls fall onto slabs and checks the splash that SplashDrop makes on landing: one
 * flat decal and a burst of five cubes. The results are separate root objects, so the tests find
 * them by the names "splash" and "splash_cube" and not through the drop. Fields are set on the
 * component before the first step, and time then advances one physics step per frame, so a splash
 * is examined right when it appears. Lifetimes, sizes, material choice and loading from scene data
 * are covered as well.
 */
#include "EngineFixture.h"

#include "gameplay/SplashDrop.h"
#include "platform/assets/Json.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneReader.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"

#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

using namespace vx;

namespace {

// The three colour channels all differ, so a swapped channel would fail the comparison.
const Color kGreen{0.2f, 0.9f, 0.3f, 1};

class SplashDropTest : public test::EngineTest {
protected:
    // A static slab whose top face is at y = 0, centred on (x, z).
    void floor(float x = 2, float z = 3, float width = 20) {
        GameObject& go = make("floor");
        go.transform().setPosition({x, -0.5f, z});
        go.addComponent<BoxCollider>().setSize({width, 1, 20});
    }
    // A small ball held one unit above (x, z), let go.
    SplashDrop& drop(float x = 2, float z = 3) {
        GameObject& go = createPrimitive(scene(), PrimitiveType::Sphere);
        go.setName("drop");
        go.transform().setPosition({x, 1, z});
        go.transform().setLocalScale({0.2f, 0.2f, 0.2f});
        go.addComponent<Rigidbody>();
        // No frame has run yet when the component is returned, so callers can still set its fields
        // before it starts.
        SplashDrop& d = go.addComponent<SplashDrop>();
        d.color = kGreen;
        return d;
    }
    // A frame as long as the fixed step runs the physics once, which keeps landings from being
    // skipped over between two checks.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine->frame(engine->time().fixedDeltaTime());
    }
    // Objects already marked for destruction are left out, though they may still be in the scene.
    // The pointers are plain ones: to watch an object across frames, hold a Ref instead.
    std::vector<GameObject*> roots(const char* name) {
        std::vector<GameObject*> out;
        for (Transform* t : scene().rootTransforms())
            if (t->gameObject().name() == name && !t->gameObject().isDestroying())
                out.push_back(&t->gameObject());
        return out;
    }
    // Frames until the first decal shows; false when none comes within two seconds.
    bool untilSplash() {
        // Returns on the very step the decal appears, so callers see the cubes with their launch
        // velocities. A fall of about one unit takes under half a second, well within the limit.
        for (int i = 0; i < 120; ++i) {
            step();
            if (!roots("splash").empty()) return true;
        }
        return false;
    }
    static Color colorOf(GameObject& go) {
        return go.getComponent<MeshRenderer>()->material()->color();
    }
};

void expectColor(Color a, Color b) {
    EXPECT_NEAR(a.r, b.r, 1e-5);
    EXPECT_NEAR(a.g, b.g, 1e-5);
    EXPECT_NEAR(a.b, b.b, 1e-5);
    EXPECT_NEAR(a.a, b.a, 1e-5);
}

TEST_F(SplashDropTest, ADropOnTheFloorLeavesADecalAndABurstAndGoes) {
    floor();
    // A Ref turns false once its object is destroyed, which is how the end of the drop is seen
    // below.
    Ref<GameObject> dropObject(drop().gameObject());
    // The colour was set after the component was added, so it takes a step before it shows on the
    // ball.
    step();
    expectColor(colorOf(*dropObject), kGreen);
    ASSERT_TRUE(untilSplash());
    std::vector<GameObject*> decals = roots("splash");
    ASSERT_EQ(decals.size(), 1u);
    Transform& decal = decals[0]->transform();
    EXPECT_NEAR(decal.position().x, 2, 0.01f);
    // Slightly above the slab's top at y = 0; in the same plane the two surfaces would compete for
    // the same pixels.
    EXPECT_NEAR(decal.position().y, 0.025f, 0.01f);
    EXPECT_NEAR(decal.position().z, 3, 0.01f);
    // Its forward points into the floor, so its face looks up.
    EXPECT_NEAR(decal.forward().y, -1, 1e-4);
    // The collider is present but switched off, so later drops and cubes do not land on the decal.
    EXPECT_FALSE(decals[0]->getComponent<Collider>()->enabled());
    std::vector<GameObject*> cubes = roots("splash_cube");
    ASSERT_EQ(cubes.size(), 5u);
    for (GameObject* c : cubes) {
        const Vector3 v = c->getComponent<Rigidbody>()->velocity();
        // Up and out at 45 degrees.
        EXPECT_GT(v.y, 0);
        EXPECT_NEAR(std::hypot(v.x, v.z), v.y, 1e-3f);
        EXPECT_FALSE(c->getComponent<Collider>()->enabled());
        expectColor(colorOf(*c), kGreen);
    }
    step();
    EXPECT_FALSE(dropObject);

    // The cubes go after half a second, the decal fades out over three and goes.
    Ref<GameObject> decalRef(*decals[0]);
    // The three waits add up to 0.6, 1.5 and 3.1 seconds. They fall just after the cubes' half
    // second, at the middle of the decal's fade, where alpha is 1 - 1.5 / 3 = 0.5, and just after
    // its end.
    engine->runSeconds(0.6f);
    EXPECT_TRUE(roots("splash_cube").empty());
    engine->runSeconds(0.9f);
    ASSERT_TRUE(decalRef);
    EXPECT_NEAR(colorOf(*decalRef).a, 0.5f, 0.05f);
    engine->runSeconds(1.6f);
    EXPECT_FALSE(decalRef);
}

TEST_F(SplashDropTest, ScaleSizesTheDecalAndTheCubesAndSpeedsTheCubes) {
    floor();
    drop().scale = 2;
    ASSERT_TRUE(untilSplash());
    GameObject* decal = roots("splash")[0];
    EXPECT_NEAR(decal->transform().localScale().x, 2, 1e-5);
    // An edge of the unit quad spans two world units, however the decal is turned.
    const Transform& t = decal->transform();
    EXPECT_NEAR(
        Vector3::distance(t.transformPoint({-0.5f, -0.5f, 0}), t.transformPoint({0.5f, -0.5f, 0})),
        2, 1e-4);
    for (GameObject* c : roots("splash_cube")) {
        // At scale 2 the edges run from 0.2 to 0.4; the small margins only absorb float rounding.
        const float size = c->transform().localScale().x;
        EXPECT_GE(size, 0.2f - 1e-6f);
        EXPECT_LE(size, 0.4f + 1e-6f);
        // Up and outward parts are equal, so the speed is the square root of 2 times one part.
        // Parts from 1 to 4 give about 1.41 to 5.66.
        const float speed = c->getComponent<Rigidbody>()->velocity().magnitude();
        EXPECT_GE(speed, std::sqrt(2.0f) * 1 - 1e-4f);
        EXPECT_LE(speed, std::sqrt(2.0f) * 4 + 1e-4f);
    }
}

TEST_F(SplashDropTest, AKeptDropSplashesOnEveryLandingAndADestroyedOneOnlyOnce) {
    floor();
    SplashDrop& d = drop();
    d.destroyWhenCollide = false;
    Rigidbody& body = *d.gameObject().getComponent<Rigidbody>();
    std::set<Object*> seen;
    // Each new decal throws the ball up again at 4, a flight of about 0.8 seconds. Three landings
    // need roughly 2.1 seconds, so 200 steps leave room to spare.
    for (int i = 0; i < 200 && seen.size() < 3; ++i) {
        step();
        for (GameObject* g : roots("splash"))
            if (seen.insert(g).second) body.setVelocity({0, 4, 0});
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_FALSE(d.gameObject().isDestroying());

    // Landing on the seam of two slabs begins two collisions in one step: one splash.
    engine = std::make_unique<Engine>();
    // This slab spans x from -8 to 2 and the next from 2 to 12, so a ball at x = 2 comes down on
    // both edges. The old engine is gone, so d and body must not be used any more.
    floor(-3, 3, 10);
    floor(7, 3, 10);
    drop(2, 3);
    ASSERT_TRUE(untilSplash());
    // Two more steps give a second splash time to show up if the second collision caused one.
    step(2);
    EXPECT_EQ(roots("splash").size(), 1u);
    EXPECT_EQ(roots("splash_cube").size(), 5u);
}

TEST_F(SplashDropTest, EveryDecalMaterialCanBeDrawn) {
    Material first, last;
    // The materials a drop may choose from and the set that must turn up; nullptr in expected
    // stands for the primitive's own material.
    struct Case {
        std::vector<Ref<Material>> materials;
        std::set<const Material*> expected;
    } cases[] = {
        {{&first, &last}, {&first, &last}},
        {{&last}, {&last}},
        // A missing entry leaves the primitive's own material.
        {{nullptr}, {nullptr}},
    };
    for (const Case& c : cases) {
        // A fresh engine per case keeps earlier decals out of the count. The default material is
        // looked up afterwards because it is asked for per engine.
        engine = std::make_unique<Engine>();
        Material& standard = Primitives::defaultMaterial(*engine);
        // The slab reaches from x = -20 to 20 and the drops from -15 to 12.5, so all twelve land
        // on it. With two materials and even, independent picks, one would be missed about once in
        // 2048 runs.
        floor(0, 0, 40);
        for (int i = 0; i < 12; ++i)
            drop(-15 + 2.5f * i, 0).splashMaterials = c.materials;
        // Long enough for the balls to land, and short of the three seconds after which decals
        // vanish.
        engine->runSeconds(1);
        std::vector<GameObject*> decals = roots("splash");
        ASSERT_EQ(decals.size(), 12u);
        std::set<const Material*> drawn;
        for (GameObject* g : decals) {
            MeshRenderer& r = *g->getComponent<MeshRenderer>();
            const Material* m = r.sharedMaterial();
            drawn.insert(m == &standard ? nullptr : m);
            if (m != &standard) {
                Color expected = kGreen;
                // The fade has already begun, so alpha is taken from the decal itself and only the
                // tint is compared.
                expected.a = r.material()->color().a;
                expectColor(r.material()->color(), expected);
            }
        }
        EXPECT_EQ(drawn, c.expected);
    }
}

TEST_F(SplashDropTest, ACollisionWithoutContactsChangesNothing) {
    SplashDrop& d = drop();
    step();
    // Called directly, since there is no floor to hit. Without a contact there is no place for a
    // decal, so the drop must neither splash nor be used up.
    d.onCollisionEnter(Collision{});
    step();
    EXPECT_TRUE(roots("splash").empty());
    EXPECT_FALSE(d.gameObject().isDestroying());
}

TEST_F(SplashDropTest, SceneDataConfiguresTheDrop) {
    // Must come before the object is read, because the glass material is looked up below this
    // folder.
    Resources::of(*engine).setRoot(std::filesystem::path(VX_SOURCE_DIR) / "assets");
    const Json doc = Json::parse(R"({"name": "drop", "components": [
        {"type": "SplashDrop", "destroyWhenCollide": false, "color": "#00FF00", "scale": 2,
         "splashMaterials": [{"asset": "materials/glass"}]}]})");
    GameObject& go = SceneReader(*engine, scene()).readObject(doc);
    SplashDrop* d = go.getComponent<SplashDrop>();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->destroyWhenCollide);
    // The text gives no alpha, which reads as fully opaque.
    expectColor(d->color, {0, 1, 0, 1});
    EXPECT_FLOAT_EQ(d->scale, 2);
    ASSERT_EQ(d->splashMaterials.size(), 1u);
    EXPECT_TRUE(d->splashMaterials[0]);
}

} // namespace
