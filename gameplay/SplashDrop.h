#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector.h"

#include <vector>

namespace vx {

class Material;

// A coloured drop (paint, slime, juice) that splashes where it hits: a flat decal on the
// surface that fades out over three seconds, and a short burst of small cubes thrown up and out
// of the point for half a second. The drop needs a collider and a rigid body to collide; a mesh
// renderer takes its colour. Decals and cubes are root objects and outlive the drop.
class SplashDrop final : public Component {
public:
    bool destroyWhenCollide = true;
    Color color{1, 0, 0, 1};
    // Size of the decal and of the cubes, and speed of the cubes.
    float scale = 1;
    // Decal materials, one drawn at random per splash; none keeps the primitive's own.
    std::vector<Ref<Material>> splashMaterials;

    const char* typeName() const override { return "SplashDrop"; }

    void onStart() override;
    void onCollisionEnter(const Collision& collision) override;

private:
    void createSplashQuad(Vector3 position, Vector3 normal);
    void createSplashParticles(Vector3 position);

    // Set once a destroying drop has splashed: the destroy lands at the end of the frame, and
    // a second contact begun in the same step must not splash again.
    bool _splashed = false;
};

} // namespace vx
