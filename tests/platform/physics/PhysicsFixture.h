#pragma once

#include "EngineFixture.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace vx::test {

// An engine with its physics world, and builders for the shapes the tests drop and hit.
class PhysicsTest : public EngineTest {
protected:
    PhysicsWorld& world() { return PhysicsWorld::of(*engine); }

    GameObject& box(const char* name, Vector3 at, Vector3 size = {1, 1, 1}, bool body = false) {
        GameObject& go = make(name);
        go.transform().setPosition(at);
        go.addComponent<BoxCollider>().setSize(size);
        if (body) go.addComponent<Rigidbody>();
        return go;
    }
    GameObject& ball(const char* name, Vector3 at, float radius = 0.5f, bool body = true) {
        GameObject& go = make(name);
        go.transform().setPosition(at);
        go.addComponent<SphereCollider>().setRadius(radius);
        if (body) go.addComponent<Rigidbody>();
        return go;
    }
    // Whole physics ticks of the fixed step, one per frame.
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame(engine->time().fixedDeltaTime());
    }
    void seconds(float s) { ticks(static_cast<int>(s / engine->time().fixedDeltaTime() + 0.5f)); }
};

} // namespace vx::test
