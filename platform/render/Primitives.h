#pragma once

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

#include <memory>

namespace vx {

class Engine;
class GameObject;
class Scene;
class Transform;

// Sizes in their own space: cube 1 x 1 x 1, quad 1 x 1 in the XY plane facing -Z (towards a
// camera looking along +Z), sphere of diameter 1, cylinder of diameter 1 and height 2 along Y.
// All are centred on the origin.
enum class PrimitiveType { Cube, Quad, Sphere, Cylinder };

// Ready-made shapes. Each engine keeps one mesh per shape and one default material, shared by
// every primitive object it makes; colliders are added by the physics layer's own maker.
class Primitives {
public:
    Primitives() = delete;

    static const char* nameOf(PrimitiveType type);
    // A new mesh of the shape, owned by the caller.
    static std::unique_ptr<Mesh> buildMesh(PrimitiveType type);
    static Mesh& sharedMesh(Engine& engine, PrimitiveType type);
    static Material& defaultMaterial(Engine& engine);
    // An object named after the shape ("Cube", ...) with a mesh filter and a mesh renderer.
    static GameObject& create(Scene& scene, PrimitiveType type, Transform* parent = nullptr);
};

} // namespace vx
