/*
 * Exercises mesh colliders through ray queries and through simulation. Small meshes are placed in
 * the fixture's scene, then rays check the distance, normal, triangle index and texture
 * coordinates that come back. Later tests put the mesh on a moving body, or give the collider no
 * geometry, and step the world to see where the body ends up. Objects that move after their
 * collider exists need syncTransforms or a tick before the next query.
 */
#include "PhysicsFixture.h"

#include "platform/core/Log.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/render/MeshFilter.h"

using namespace vx;

namespace {

class MeshColliderTest : public test::PhysicsTest {
protected:
    // One triangle in the z = 0 plane, facing -z, with distinct UVs at its corners.
    std::unique_ptr<Mesh> triangle() {
        auto m = std::make_unique<Mesh>();
        // The order of the corners decides the facing: (b - a) x (c - a) = (0, 2, 0) x (4, 0, 0) =
        // (0, 0, -8), which points to -z. Swapping two indices would turn the front face round and
        // make the rays in these tests miss.
        m->setVertices({{0, 0, 0}, {0, 2, 0}, {4, 0, 0}});
        m->setUV({{0.1f, 0.2f}, {0.1f, 0.8f}, {0.9f, 0.2f}});
        m->setTriangles({0, 1, 2});
        return m;
    }
};

TEST_F(MeshColliderTest, TextureCoordinatesAtAKnownTrianglePoint) {
    auto mesh = triangle();
    GameObject& go = make("tri");
    // The unique_ptr in the test stays the owner of the mesh and the collider gets a Ref to it, so
    // the mesh must live as long as the queries that use it.
    go.addComponent<MeshCollider>().setSharedMesh(Ref<Mesh>(*mesh));
    // (1, 0.5) = a + 0.25 (b - a) + 0.25 (c - a): weights 0.5, 0.25, 0.25.
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({1, 0.5f, -3}, Vector3::forward(), hit));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
    EXPECT_EQ(hit.triangleIndex, 0);
    EXPECT_EQ(hit.barycentricCoordinate, Vector3(0.5f, 0.25f, 0.25f));
    // The same weights blend the corner UVs: x = 0.05 + 0.025 + 0.225 = 0.3 and y = 0.1 + 0.2 +
    // 0.05 = 0.35.
    EXPECT_NEAR(hit.textureCoord.x, 0.5f * 0.1f + 0.25f * 0.1f + 0.25f * 0.9f, 1e-5f);
    EXPECT_NEAR(hit.textureCoord.y, 0.5f * 0.2f + 0.25f * 0.8f + 0.25f * 0.2f, 1e-5f);
    EXPECT_EQ(hit.normal, Vector3::back());

    // Moved, turned and scaled, the same surface point gives the same coordinates.
    go.transform().setPosition({10, 0, 0});
    // Half a turn about y makes the front face look to +z, which is why the second ray starts on
    // that side and travels back.
    go.transform().setEulerAngles({0, 180, 0});
    go.transform().setLocalScale({2, 3, 1});
    // No tick runs between the move and the ray, so the new transform is handed to the physics
    // world here.
    world().syncTransforms();
    // Scale, then turn, then move: (1, 0.5, 0) becomes (2, 1.5, 0), then (-2, 1.5, 0), then (8,
    // 1.5, 0).
    const Vector3 at = go.transform().transformPoint({1, 0.5f, 0});
    RaycastHit moved;
    ASSERT_TRUE(world().raycast(at + Vector3(0, 0, 3), Vector3::back(), moved));
    EXPECT_EQ(moved.point, at);
    EXPECT_NEAR(moved.textureCoord.x, hit.textureCoord.x, 1e-5f);
    EXPECT_NEAR(moved.textureCoord.y, hit.textureCoord.y, 1e-5f);
}

TEST_F(MeshColliderTest, BackFacesAndOtherShapesReportNoTriangle) {
    auto mesh = triangle();
    make("tri").addComponent<MeshCollider>().setSharedMesh(Ref<Mesh>(*mesh));
    RaycastHit hit;
    EXPECT_FALSE(world().raycast({1, 0.5f, 3}, Vector3::back(), hit)) << "from behind";
    // With back faces enabled the same ray hits, and the reported normal is turned against the ray
    // instead of being the triangle's own -z.
    world().setQueriesHitBackfaces(true);
    ASSERT_TRUE(world().raycast({1, 0.5f, 3}, Vector3::back(), hit));
    EXPECT_EQ(hit.normal, Vector3::forward()) << "faces the ray";

    // The box sits at y = 10, clear of the triangle. The hit still holds the triangle's data from
    // the query before, so the checks below also show that a box hit overwrites those fields.
    box("box", {0, 10, 0});
    ASSERT_TRUE(world().raycast({0, 10, -5}, Vector3::forward(), hit));
    EXPECT_EQ(hit.triangleIndex, -1);
    EXPECT_EQ(hit.textureCoord, Vector2(0, 0));
}

TEST_F(MeshColliderTest, ClosedMeshCountsOnceInAllHits) {
    GameObject& cube = createPrimitive(scene(), PrimitiveType::Cube);
    // The box collider that comes with the primitive must go, or it would add a second hit at the
    // same distance.
    destroyImmediate(*cube.getComponent<BoxCollider>());
    cube.addComponent<MeshCollider>();
    EXPECT_EQ(cube.getComponent<MeshCollider>()->sharedMesh(),
              cube.getComponent<MeshFilter>()->sharedMesh())
        << "takes the mesh filter's mesh";
    // The ray enters at z = -0.5 and leaves through the far side, whose faces point away from it
    // and are not counted. The offset (0.2, 0.1) keeps it off the diagonals of the square face,
    // where two triangles could meet.
    auto hits = world().raycastAll({0.2f, 0.1f, -5}, Vector3::forward());
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].distance, 4.5f, 1e-4f);
}

TEST_F(MeshColliderTest, PrimitivesComeWithTheirColliders) {
    struct Case {
        PrimitiveType type;
        // Expected travel from z = -5: shapes that reach 0.5 towards the ray are met after 4.5,
        // the flat quad at z = 0 after 5.
        float distance;
        bool (*hasCollider)(GameObject&);
    } cases[] = {
        {PrimitiveType::Cube, 4.5f,
         [](GameObject& g) { return g.getComponent<BoxCollider>() != nullptr; }},
        {PrimitiveType::Sphere, 4.5f,
         [](GameObject& g) { return g.getComponent<SphereCollider>() != nullptr; }},
        {PrimitiveType::Cylinder, 4.5f,
         [](GameObject& g) { return g.getComponent<CapsuleCollider>() != nullptr; }},
        {PrimitiveType::Quad, 5.0f,
         [](GameObject& g) { return g.getComponent<MeshCollider>() != nullptr; }},
    };
    for (const Case& c : cases) {
        // A fresh engine for each case keeps the shapes, which all sit at the origin, from hiding
        // one another.
        Engine e;
        GameObject& go = createPrimitive(e.scene(), c.type);
        EXPECT_TRUE(c.hasCollider(go)) << Primitives::nameOf(c.type);
        RaycastHit hit;
        ASSERT_TRUE(PhysicsWorld::of(e).raycast({0, 0, -5}, Vector3::forward(), hit))
            << Primitives::nameOf(c.type);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << Primitives::nameOf(c.type);
    }
    // The quad's texture runs from its lower left corner.
    GameObject& quad = createPrimitive(scene(), PrimitiveType::Quad);
    quad.transform().setPosition({0, 20, 0});
    world().syncTransforms();
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({0.25f, 19.9f, -5}, Vector3::forward(), hit));
    // The quad is one unit wide and centred on (0, 20), so x = 0.25 + 0.5 = 0.75 and y = 19.9 - 20
    // + 0.5 = 0.4.
    EXPECT_NEAR(hit.textureCoord.x, 0.75f, 1e-4f);
    EXPECT_NEAR(hit.textureCoord.y, 0.4f, 1e-4f);
}

TEST_F(MeshColliderTest, MeshOnADynamicBodyIsItsHull) {
    box("ground", {0, -0.5f, 0}, {10, 1, 10});
    // Both cubes stay in the scene, but they drop at x = -2 and x = 2 and so do not touch. The
    // ground's top is at y = 0, which puts a resting unit cube's centre at 0.5.
    for (bool convex : {true, false}) {
        LogCapture logs;
        GameObject& go = createPrimitive(scene(), PrimitiveType::Cube);
        go.transform().setPosition({convex ? -2.0f : 2.0f, 3, 0});
        destroyImmediate(*go.getComponent<BoxCollider>());
        auto& mc = go.addComponent<MeshCollider>();
        // Convexity is set before the Rigidbody is added, so the convex cube never exists as a
        // concave mesh on a body. The concave one must log its replacement exactly once, counted
        // by a capture made anew in each pass.
        mc.setConvex(convex);
        go.addComponent<Rigidbody>();
        EXPECT_EQ(logs.count("simulated as its hull"), convex ? 0 : 1);
        seconds(3);
        // Resting on the ground, up to the hull's small margin.
        EXPECT_NEAR(go.transform().position().y, 0.5f, 0.03f) << (convex ? "convex" : "concave");
    }
}

TEST_F(MeshColliderTest, EmptyOrMissingMeshCollidesWithNothing) {
    Mesh empty;
    GameObject& a = make("a");
    // Two ways to have no geometry: a mesh without vertices here, and no mesh at all on b. The ray
    // below would pass through both objects.
    a.addComponent<MeshCollider>().setSharedMesh(Ref<Mesh>(empty));
    GameObject& b = make("b");
    b.addComponent<MeshCollider>();
    b.addComponent<Rigidbody>();
    RaycastHit hit;
    EXPECT_FALSE(world().raycast({0, 0, -5}, Vector3::forward(), hit));
    ticks(3);
    EXPECT_LT(b.transform().position().y, 0.0f) << "falls freely";
}

} // namespace
