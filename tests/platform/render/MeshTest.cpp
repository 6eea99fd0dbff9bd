#include "EngineFixture.h"

#include "VectorExpect.h"
#include "platform/core/Log.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/TrailRenderer.h"

using namespace vx;

namespace {

using test::expectNear;

class MeshTest : public test::EngineTest {};

TEST_F(MeshTest, IndicesAndPerVertexListsMustFitTheVertices) {
    Mesh m;
    m.setVertices({{0, 0, 0}, {1, 0, 0}, {0, 2, -1}});
    // The box spans x 0 to 1, y 0 to 2 and z -1 to 0, which gives the centre (0.5, 1, -0.5) and
    // the size (1, 2, 1).
    expectNear(m.bounds().center, {0.5f, 1, -0.5f});
    expectNear(m.bounds().size, {1, 2, 1});

    LogCapture log;
    // The four refusals in turn: a count that is no multiple of three, an index past the last
    // vertex (3 with vertices 0 to 2), a negative index, and one normal for three vertices. A
    // refused list must leave the mesh as it was, so triangles stay empty.
    EXPECT_FALSE(m.setTriangles({0, 1}));
    EXPECT_FALSE(m.setTriangles({0, 1, 3}));
    EXPECT_FALSE(m.setTriangles({0, -1, 2}));
    EXPECT_FALSE(m.setNormals({{0, 0, 1}}));
    EXPECT_EQ(log.count("not set"), 4);
    EXPECT_TRUE(m.triangles().empty());
    EXPECT_TRUE(m.setTriangles({0, 1, 2}));
    EXPECT_TRUE(m.setUV({{0, 0}, {1, 0}, {0, 1}}));

    // Fewer vertices: what named the dropped ones goes too.
    m.setVertices({{0, 0, 0}, {1, 0, 0}});
    EXPECT_TRUE(m.triangles().empty());
    EXPECT_TRUE(m.uv().empty());
    EXPECT_EQ(log.count("triangles cleared"), 1);

    m.setVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    m.setTriangles({0, 1, 2});
    // The edges from the first vertex are (0, 1, 0) and (1, 0, 0), and their cross product is (0,
    // 0, -1). The vertex order therefore decides which way a face looks; swapping two indices
    // would flip the normal.
    m.recalculateNormals();
    expectNear(m.normals()[0], {0, 0, -1});
}

TEST_F(MeshTest, PrimitivesHaveTheirSizeOutwardFacesAndTextureCoordinates) {
    struct Case {
        PrimitiveType type;
        Vector3 size;
    } cases[] = {{PrimitiveType::Cube, {1, 1, 1}},
                 {PrimitiveType::Quad, {1, 1, 0}},
                 {PrimitiveType::Sphere, {1, 1, 1}},
                 {PrimitiveType::Cylinder, {1, 2, 1}}};
    auto check = [](const Mesh& m, Vector3 size) {
        expectNear(m.bounds().center, {0, 0, 0});
        expectNear(m.bounds().size, size);
        ASSERT_EQ(m.normals().size(), m.vertices().size());
        ASSERT_EQ(m.uv().size(), m.vertices().size());
        ASSERT_FALSE(m.triangles().empty());
        const auto& v = m.vertices();
        const auto& n = m.normals();
        const auto& t = m.triangles();
        int inward = 0;
        for (size_t i = 0; i < t.size(); i += 3) {
            // The cross product gives the direction the winding faces, and the sum of the three
            // vertex normals gives the direction the shading expects. A dot product of zero counts
            // as inward as well, so triangles without area are caught too.
            Vector3 face = Vector3::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            Vector3 avg = n[t[i]] + n[t[i + 1]] + n[t[i + 2]];
            inward += Vector3::dot(face, avg) <= 0.0f;
        }
        EXPECT_EQ(inward, 0) << "every face looks out along its normals";
        for (Vector3 nn : n)
            EXPECT_NEAR(nn.magnitude(), 1.0f, 1e-4f);
        for (Vector2 uv : m.uv()) {
            EXPECT_GE(uv.x, 0.0f);
            EXPECT_LE(uv.x, 1.0f);
            EXPECT_GE(uv.y, 0.0f);
            EXPECT_LE(uv.y, 1.0f);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Primitives::nameOf(c.type));
        auto m = Primitives::buildMesh(c.type);
        check(*m, c.size);
        EXPECT_EQ(m->closed(), c.type != PrimitiveType::Quad);
        // Stand-ins for small sizes: the same shape with fewer triangles the smaller they go.
        size_t finer = m->triangles().size();
        for (auto it = m->lods().rbegin(); it != m->lods().rend(); ++it) {
            SCOPED_TRACE(it->maxPixels);
            check(*it->mesh, c.size);
            EXPECT_TRUE(it->mesh->closed());
            EXPECT_LT(it->mesh->triangles().size(), finer);
            finer = it->mesh->triangles().size();
        }
    }
    // A quad faces a camera that looks along +Z at it.
    auto quad = Primitives::buildMesh(PrimitiveType::Quad);
    expectNear(quad->normals()[0], {0, 0, -1});
}

TEST_F(MeshTest, StandInsServeSmallSizesUntilTheMeshIsEdited) {
    auto sphere = Primitives::buildMesh(PrimitiveType::Sphere);
    const auto& lods = sphere->lods();
    ASSERT_GE(lods.size(), 2u);
    EXPECT_LT(lods[0].maxPixels, lods[1].maxPixels);
    EXPECT_EQ(&sphere->forPixels(1), lods[0].mesh.get());
    EXPECT_EQ(&sphere->forPixels(lods[0].maxPixels + 0.01f), lods[1].mesh.get());
    EXPECT_EQ(&sphere->forPixels(lods.back().maxPixels + 1), sphere.get());
    // A copy is the shape alone; any edit leaves stand-ins that no longer match behind.
    auto copy = sphere->clone();
    EXPECT_TRUE(copy->lods().empty());
    EXPECT_TRUE(copy->closed());
    EXPECT_EQ(&copy->forPixels(1), copy.get());
    std::vector<Vector3> moved = sphere->vertices();
    moved[0].y += 0.1f;
    sphere->setVertices(moved);
    EXPECT_TRUE(sphere->lods().empty());
    EXPECT_TRUE(sphere->closed());
    sphere->setTriangles({0, 1, 2});
    EXPECT_FALSE(sphere->closed());
}

TEST_F(MeshTest, PrimitiveObjectsShareOneMeshAndMaterialPerEngine) {
    GameObject& a = Primitives::create(scene(), PrimitiveType::Cube);
    GameObject& b = Primitives::create(scene(), PrimitiveType::Cube);
    EXPECT_EQ(a.name(), "Cube");
    auto* fa = a.getComponent<MeshFilter>();
    auto* fb = b.getComponent<MeshFilter>();
    ASSERT_TRUE(fa && fb);
    EXPECT_EQ(fa->sharedMesh(), fb->sharedMesh());
    EXPECT_EQ(a.getComponent<MeshRenderer>()->sharedMaterial(),
              &Primitives::defaultMaterial(*engine));

    // An own copy of the mesh leaves the others alone.
    fa->mesh()->setVertices({{0, 0, 0}});
    EXPECT_EQ(fb->drawnMesh()->vertexCount(), 24);
    EXPECT_EQ(fa->drawnMesh()->vertexCount(), 1);
}

TEST_F(MeshTest, MeshRendererBoundsAreTheMeshBoxInTheWorld) {
    GameObject& go = Primitives::create(scene(), PrimitiveType::Cube);
    Transform& t = go.transform();
    t.setPosition({10, 0, 0});
    t.setLocalScale({2, 1, 1});
    t.setEulerAngles({0, 0, 45});
    // A 2 x 1 box turned 45 degrees: each corner at (+-1, +-0.5) rotated.
    float half = (1.0f + 0.5f) * std::sqrt(0.5f);
    Bounds b = go.getComponent<MeshRenderer>()->bounds();
    expectNear(b.center, {10, 0, 0});
    expectNear(b.size, {2 * half, 2 * half, 1});

    // A renderer with no mesh still has bounds: an empty box at its own position, not at the world
    // origin.
    auto& bare = make("bare").addComponent<MeshRenderer>();
    bare.transform().setPosition({1, 2, 3});
    expectNear(bare.bounds().center, {1, 2, 3});
    expectNear(bare.bounds().size, {0, 0, 0});
}

TEST_F(MeshTest, TrailRecordsMovesAndForgetsOldPoints) {
    auto& trail = make("trail").addComponent<TrailRenderer>();
    trail.time = 0.09f;
    trail.minVertexDistance = 0.5f;
    trail.startWidth = 0.2f;
    trail.endWidth = 0.4f;
    Transform& t = trail.transform();
    engine->frame();
    EXPECT_EQ(trail.positionCount(), 1);
    // A step of 0.25 is below minVertexDistance, so no point is added. The next position is 2 away
    // from the recorded one and does count.
    t.setPosition({0.25f, 0, 0});
    engine->frame();
    EXPECT_EQ(trail.positionCount(), 1) << "moved less than the minimum";
    t.setPosition({2, 0, 0});
    engine->frame();
    t.setPosition({2, 3, 0});
    engine->frame();
    ASSERT_EQ(trail.positionCount(), 3);
    Bounds b = trail.bounds();
    // The points span (0, 0, 0) to (2, 3, 0). The box is padded on every axis by 0.2, half of the
    // larger width 0.4, so using startWidth alone would be too tight.
    expectNear(b.min(), {-0.2f, -0.2f, -0.2f});
    expectNear(b.max(), {2.2f, 3.2f, 0.2f});

    // 0.09 s is less than six frames: the older points expire, the last one is still young.
    engine->runFrames(5);
    EXPECT_EQ(trail.positionCount(), 1);
    expectNear(trail.getPosition(0), {2, 3, 0});
    // With emitting off no new point replaces those that expire, so the trail runs empty. Its
    // bounds then fall back to the object's position.
    trail.emitting = false;
    engine->runFrames(10);
    EXPECT_EQ(trail.positionCount(), 0);
    expectNear(trail.bounds().center, {2, 3, 0});
}

} // namespace
