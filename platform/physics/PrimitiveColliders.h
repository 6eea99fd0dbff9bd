#pragma once

#include "platform/render/Primitives.h"

namespace vx {

class GameObject;
class Scene;
class Transform;

// A primitive object of the rendering model with the collider that matches its shape: a box
// for the cube, a sphere for the sphere, a capsule (radius 0.5, height 2) for the cylinder and
// a mesh collider for the quad.
GameObject& createPrimitive(Scene& scene, PrimitiveType type, Transform* parent = nullptr);

} // namespace vx
