/*
 * Builds a rendered primitive and gives it a collider of the fitting kind, all inside one scene
 * construction; a type with no case in the switch comes back without a collider.
 */
#include "platform/physics/PrimitiveColliders.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshFilter.h"

namespace vx {

GameObject& createPrimitive(Scene& scene, PrimitiveType type, Transform* parent) {
    // One construction: the collider joins the world together with the rest of the object.
    Scene::Construction build(scene);
    GameObject& go = Primitives::create(scene, type, parent);
    switch (type) {
    case PrimitiveType::Cube:
        go.addComponent<BoxCollider>();
        break;
    case PrimitiveType::Sphere:
        go.addComponent<SphereCollider>();
        break;
    case PrimitiveType::Cylinder:
        go.addComponent<CapsuleCollider>();
        break;
    case PrimitiveType::Quad:
        // The collider takes the very mesh the quad is drawn with, so Primitives::create must
        // already have given the quad a MeshFilter.
        go.addComponent<MeshCollider>().setSharedMesh(
            go.getComponent<MeshFilter>()->sharedMeshRef());
        break;
    }
    return go;
}

} // namespace vx
