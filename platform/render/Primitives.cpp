#include "platform/render/Primitives.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

#include <array>
#include <cmath>

namespace vx {

namespace {

// Collects the lists of one shape. vertex() grows v, n and uv together, so one index is valid in
// all three. finish moves the lists out, so a Builder serves for a single mesh.
struct Builder {
    std::vector<Vector3> v;
    std::vector<Vector3> n;
    std::vector<Vector2> uv;
    std::vector<int> tri;

    int vertex(Vector3 p, Vector3 normal, Vector2 t) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(t);
        return static_cast<int>(v.size()) - 1;
    }
    // Wound so that the face looks along `outward`; slivers of no area are left out.
    void triangle(int a, int b, int c, Vector3 outward) {
        Vector3 face = Vector3::cross(v[b] - v[a], v[c] - v[a]);
        // Needed at a sphere's poles, where a whole row of vertices falls on one point and one
        // triangle of each quad collapses. The threshold is above zero because the sine of a float
        // PI is tiny rather than exactly 0.
        if (face.sqrMagnitude() < 1e-14f) return;
        // Swapping two corners reverses the winding, so callers may pass corners in either
        // direction as long as outward is right.
        if (Vector3::dot(face, outward) < 0.0f) std::swap(b, c);
        tri.insert(tri.end(), {a, b, c});
    }
    // The corners must follow the outline in order, because the quad is split along the diagonal
    // from a to c.
    void quad(int a, int b, int c, int d, Vector3 outward) {
        triangle(a, b, c, outward);
        triangle(a, c, d, outward);
    }
    std::unique_ptr<Mesh> finish(const char* name) {
        auto m = std::make_unique<Mesh>();
        m->setName(name);
        // Vertices must be set first: the other setters would refuse lists that don't match the
        // vertex count.
        m->setVertices(std::move(v));
        m->setNormals(std::move(n));
        m->setUV(std::move(uv));
        m->setTriangles(std::move(tri));
        return m;
    }
};

void buildCube(Builder& b) {
    const std::array<Vector3, 6> normals{
        {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
    // Each face gets four vertices of its own, 24 in all, so that normals stay flat and edges stay
    // sharp.
    for (Vector3 nrm : normals) {
        // Two axes across the face.
        Vector3 u = std::fabs(nrm.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        // For the normal (1, 0, 0), u is (0, 1, 0) and w is (0, 0, 1), so the first corner is
        // (0.5, -0.5, -0.5).
        Vector3 w = Vector3::cross(nrm, u);
        Vector3 c = nrm * 0.5f;
        u *= 0.5f;
        w *= 0.5f;
        int i0 = b.vertex(c - u - w, nrm, {0, 0});
        int i1 = b.vertex(c - u + w, nrm, {0, 1});
        int i2 = b.vertex(c + u + w, nrm, {1, 1});
        int i3 = b.vertex(c + u - w, nrm, {1, 0});
        b.quad(i0, i1, i2, i3, nrm);
    }
}

void buildQuad(Builder& b) {
    // The front looks along -z. With no back side the shape is open, so buildMesh leaves it
    // unclosed.
    Vector3 nrm{0, 0, -1};
    int i0 = b.vertex({-0.5f, -0.5f, 0}, nrm, {0, 0});
    int i1 = b.vertex({-0.5f, 0.5f, 0}, nrm, {0, 1});
    int i2 = b.vertex({0.5f, 0.5f, 0}, nrm, {1, 1});
    int i3 = b.vertex({0.5f, -0.5f, 0}, nrm, {1, 0});
    b.quad(i0, i1, i2, i3, nrm);
}

void buildSphere(Builder& b, int lon, int lat) {
    for (int i = 0; i <= lat; ++i) {
        float theta = Mathf::PI * static_cast<float>(i) / lat;
        // Running up to and including lon repeats the first column's position with texture
        // coordinate 1, so the texture doesn't run backwards across the seam.
        for (int j = 0; j <= lon; ++j) {
            float phi = 2.0f * Mathf::PI * static_cast<float>(j) / lon;
            Vector3 dir{std::sin(theta) * std::cos(phi), std::cos(theta),
                        std::sin(theta) * std::sin(phi)};
            b.vertex(dir * 0.5f, dir,
                     {static_cast<float>(j) / lon, 1.0f - static_cast<float>(i) / lat});
        }
    }
    // A row holds lon + 1 vertices because of that repeated column: with 24 segments, row 1 starts
    // at index 25.
    auto at = [lon](int i, int j) { return i * (lon + 1) + j; };
    for (int i = 0; i < lat; ++i)
        for (int j = 0; j < lon; ++j) {
            int a = at(i, j), c = at(i + 1, j + 1);
            // The sphere is centred on the origin, so the sum of two opposite corners points away
            // from its centre.
            Vector3 outward = b.v[a] + b.v[c];
            b.quad(a, at(i + 1, j), c, at(i, j + 1), outward);
        }
}

void buildCylinder(Builder& b, int seg) {
    constexpr float r = 0.5f, half = 1.0f;
    // Side: a ring at each end, the seam vertex doubled so the texture wraps once.
    int side = static_cast<int>(b.v.size());
    for (int j = 0; j <= seg; ++j) {
        float phi = 2.0f * Mathf::PI * static_cast<float>(j) / seg;
        Vector3 dir{std::cos(phi), 0, std::sin(phi)};
        float u = static_cast<float>(j) / seg;
        // Bottom and top vertices alternate, so from a bottom vertex a the top one is a + 1 and
        // the next pair is a + 2 and a + 3.
        b.vertex(dir * r + Vector3{0, -half, 0}, dir, {u, 0});
        b.vertex(dir * r + Vector3{0, half, 0}, dir, {u, 1});
    }
    for (int j = 0; j < seg; ++j) {
        int a = side + 2 * j;
        Vector3 outward = b.n[a] + b.n[a + 2];
        b.quad(a, a + 1, a + 3, a + 2, outward);
    }
    // The caps add ring vertices of their own, since their normals lie along the axis while the
    // side's point outwards.
    for (float y : {-half, half}) {
        Vector3 nrm{0, y > 0 ? 1.0f : -1.0f, 0};
        int centre = b.vertex({0, y, 0}, nrm, {0.5f, 0.5f});
        for (int j = 0; j <= seg; ++j) {
            float phi = 2.0f * Mathf::PI * static_cast<float>(j) / seg;
            float c = std::cos(phi), s = std::sin(phi);
            b.vertex({c * r, y, s * r}, nrm, {0.5f + c * 0.5f, 0.5f + s * 0.5f});
        }
        // The ring's last vertex repeats its first, so centre + 2 + j needs no wrap at the final
        // segment.
        for (int j = 0; j < seg; ++j)
            b.triangle(centre, centre + 1 + j, centre + 2 + j, nrm);
    }
}

// Segments around the full sphere and cylinder; their stand-ins for small sizes on screen.
constexpr int FullSegments = 24;
constexpr int LodSegments[] = {8, 12, 16};
// The most a stand-in's outline may stray from the full shape's, in pixels.
constexpr float OutlineTolerance = 0.5f;

// The span in pixels up to which a ring of that many segments strays from its circle by no more
// than the tolerance (the chord's sag is r (1 - cos(pi / n))).
float maxPixelsFor(int segments) {
    // Solving the sag for the diameter gives about 13.1 pixels for 8 segments, 29.3 for 12 and
    // 52.0 for 16.
    return 2.0f * OutlineTolerance / (1.0f - std::cos(Mathf::PI / static_cast<float>(segments)));
}

// One mesh per shape and the default material, for the life of the engine.
class PrimitiveCache final : public EngineService {
public:
    Mesh& mesh(PrimitiveType type) {
        // The enum value is the slot index, so each type's value must stay below the array's size
        // of 4.
        auto& slot = meshes_[static_cast<size_t>(type)];
        if (!slot) slot = Primitives::buildMesh(type);
        return *slot;
    }
    Material& material() {
        if (!material_) {
            material_ = std::make_unique<Material>("Standard");
            material_->setName("Default-Material");
        }
        return *material_;
    }

private:
    std::array<std::unique_ptr<Mesh>, 4> meshes_;
    std::unique_ptr<Material> material_;
};

} // namespace

const char* Primitives::nameOf(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Cube:
        return "Cube";
    case PrimitiveType::Quad:
        return "Quad";
    case PrimitiveType::Sphere:
        return "Sphere";
    case PrimitiveType::Cylinder:
        return "Cylinder";
    }
    // Reached only for a value that is none of the enumerators above.
    return "Primitive";
}

std::unique_ptr<Mesh> Primitives::buildMesh(PrimitiveType type) {
    Builder b;
    switch (type) {
    case PrimitiveType::Cube:
        buildCube(b);
        break;
    case PrimitiveType::Quad:
        buildQuad(b);
        break;
    case PrimitiveType::Sphere:
        // 24 segments around and 24 * 2 / 3 = 16 bands from pole to pole.
        buildSphere(b, FullSegments, FullSegments * 2 / 3);
        break;
    case PrimitiveType::Cylinder:
        buildCylinder(b, FullSegments);
        break;
    }
    auto mesh = b.finish(nameOf(type));
    // The marks come after finish, because the setters it calls would clear them again.
    mesh->setClosed(type != PrimitiveType::Quad);
    mesh->setUnitSphere(type == PrimitiveType::Sphere);
    if (type == PrimitiveType::Sphere || type == PrimitiveType::Cylinder) {
        // A sphere's rings are as fine along as across; a cylinder's span may be its diameter.
        for (int n : LodSegments) {
            // Half as many bands as segments gives equal angles: for n = 8, 360 / 8 and 180 / 4
            // are both 45 degrees.
            Builder lod;
            if (type == PrimitiveType::Sphere)
                buildSphere(lod, n, n / 2);
            else
                buildCylinder(lod, n);
            auto m = lod.finish(nameOf(type));
            m->setClosed(true);
            mesh->addLod(maxPixelsFor(n), std::move(m));
        }
    }
    return mesh;
}

Mesh& Primitives::sharedMesh(Engine& engine, PrimitiveType type) {
    return engine.getOrAddService<PrimitiveCache>().mesh(type);
}

Material& Primitives::defaultMaterial(Engine& engine) {
    return engine.getOrAddService<PrimitiveCache>().material();
}

GameObject& Primitives::create(Scene& scene, PrimitiveType type, Transform* parent) {
    Engine& engine = scene.engine();
    // The guard stays in scope until the function returns, so both components are added and set up
    // while it is held.
    Scene::Construction build(scene);
    GameObject& go = scene.createObject(nameOf(type), parent);
    go.addComponent<MeshFilter>().setSharedMesh(Ref<Mesh>(sharedMesh(engine, type)));
    go.addComponent<MeshRenderer>().setSharedMaterial(Ref<Material>(defaultMaterial(engine)));
    return go;
}

} // namespace vx
