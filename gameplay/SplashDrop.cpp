/*
 * Turns a drop's contact with a surface into a stain and a spray. onCollisionEnter picks one
 * contact point, createSplashQuad lays the decal there and then calls createSplashParticles for
 * the cubes. Each spawned object gets its own timed removal, so the drop keeps no list of them and
 * may itself be gone by then.
 */
#include "gameplay/SplashDrop.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "util/Utils.h"

namespace vx {

namespace {

constexpr int kCubes = 5;
// Keeps the decal just off the surface, as two faces in the same plane would flicker.
constexpr float kDecalLift = 0.025f;
constexpr float kDecalFadeSeconds = 3;
constexpr float kCubeSeconds = 0.5f;

// Without this, decals and cubes would push other bodies and could set off further collisions.
void disableCollider(GameObject& go) {
    if (Collider* c = go.getComponent<Collider>()) c->setEnabled(false);
}

} // namespace

void SplashDrop::onStart() {
    if (MeshRenderer* r = gameObject().getComponent<MeshRenderer>())
        if (Material* m = r->material()) m->setColor(color);
}

void SplashDrop::onCollisionEnter(const Collision& collision) {
    if (_splashed || collision.contacts.empty()) return;
    // One splash per collision, however many points touch. With destroyWhenCollide off, each new
    // collision splashes again.
    const ContactPoint& contact = collision.contacts.front();
    createSplashQuad(contact.point, contact.normal);
    if (destroyWhenCollide) {
        _splashed = true;
        destroy(gameObject());
    }
}

void SplashDrop::createSplashQuad(Vector3 position, Vector3 normal) {
    Random& random = engine().random();
    GameObject& quad = createPrimitive(scene(), PrimitiveType::Quad);
    quad.setName("splash");
    disableCollider(quad);
    Transform& t = quad.transform();
    t.setPosition(position + normal * kDecalLift);
    // The quad faces its -Z side, so a forward into the surface shows the face outward.
    t.setForward(-normal);
    // Spins the decal within the surface plane so that repeated splashes differ. It has to follow
    // setForward, which would undo it.
    t.rotate(Vector3::forward(), static_cast<float>(random.range(0, 360)), Space::Self);
    t.setLocalScale({scale, scale, scale});
    if (!splashMaterials.empty()) {
        // Every entry can be drawn, the last one included.
        const int n = static_cast<int>(splashMaterials.size());
        Material* chosen = splashMaterials[random.range(0, n)].get();
        MeshRenderer* r = quad.getComponent<MeshRenderer>();
        // An empty entry in the list leaves the quad with the primitive's own material and colour.
        if (chosen && r) {
            // Assigned before colouring, since assigning it afterwards would replace the coloured
            // material.
            r->setSharedMaterial(chosen);
            if (Material* own = r->material()) own->setColor(color);
        }
    }
    // The quad may be removed by something else during the fade, so the callback holds a handle
    // and checks it.
    Ref<GameObject> decal(quad);
    Utils::AlphaTo(t, kDecalFadeSeconds, 1, 0, [decal] {
        if (GameObject* go = decal.get()) destroy(*go);
    });
    createSplashParticles(position);
}

void SplashDrop::createSplashParticles(Vector3 position) {
    Random& random = engine().random();
    for (int i = 0; i < kCubes; ++i) {
        GameObject& cube = createPrimitive(scene(), PrimitiveType::Cube);
        cube.setName("splash_cube");
        Transform& t = cube.transform();
        t.setPosition(position);
        const float size = random.range(0.1f, 0.2f) * scale;
        t.setLocalScale({size, size, size});
        // Done before the rigid body is added, so the cube flies and falls without hitting the
        // surface it starts on.
        disableCollider(cube);
        if (MeshRenderer* r = cube.getComponent<MeshRenderer>())
            if (Material* m = r->material()) m->setColor(color);
        t.setRotation(random.rotationUniform());
        Vector3 h = random.insideUnitSphere().normalized();
        // Flattened and normalized again, so the sideways push has length 1 whatever the random
        // height was.
        h = Vector3{h.x, 0, h.z}.normalized();
        Rigidbody& body = cube.addComponent<Rigidbody>();
        // Up plus a sideways unit vector climbs at 45 degrees with length 1.41, so at scale 1 the
        // launch speed lies between about 0.71 and 2.83.
        body.setVelocity((Vector3::up() + h) * (random.range(0.5f, 2.0f) * scale));
        // Timed on the cube itself: the drop is usually gone long before.
        Ref<GameObject> self(cube);
        Utils::runDelay(
            body,
            [self] {
                if (GameObject* go = self.get()) destroy(*go);
            },
            kCubeSeconds);
    }
}

VX_COMPONENT(SplashDrop) {
    t.field("destroyWhenCollide", &SplashDrop::destroyWhenCollide);
    t.field("color", &SplashDrop::color);
    t.field("scale", &SplashDrop::scale);
    t.field("splashMaterials", &SplashDrop::splashMaterials);
}

} // namespace vx
