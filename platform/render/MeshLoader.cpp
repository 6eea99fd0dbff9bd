// Mesh files: {"type": "mesh", "primitive": "Cube"} for a ready-made shape, or explicit
// "vertices", "triangles" and optional "normals" and "uv".
#include "platform/assets/Json.h"
#include "platform/assets/Resources.h"
#include "platform/render/Mesh.h"
#include "platform/render/Primitives.h"

#include <nlohmann/json.hpp>

namespace vx {

namespace {

// Reads the array under key as vectors of exactly N numbers. A missing key gives an empty list,
// which loadMesh treats the same as an empty array.
template <class V, int N> std::vector<V> readVectors(const LoadRequest& r, const char* key) {
    std::vector<V> out;
    const Json& doc = *r.json;
    if (!doc.contains(key)) return out;
    const Json& list = doc[key];
    if (!list.is_array()) r.fail(std::string("'") + key + "': expected an array");
    for (const Json& item : list) {
        if (!item.is_array() || item.size() != N)
            r.fail(std::string("'") + key + "': expected arrays of " + std::to_string(N) +
                   " numbers");
        V v;
        for (int i = 0; i < N; ++i) {
            if (!item[static_cast<size_t>(i)].is_number())
                r.fail(std::string("'") + key + "': expected numbers");
            v[i] = item[static_cast<size_t>(i)].get<float>();
        }
        out.push_back(v);
    }
    return out;
}

std::unique_ptr<Asset> loadMesh(const LoadRequest& r) {
    const Json& doc = *r.json;
    // A named primitive takes precedence: once it matches, "vertices" and the other lists are not
    // read.
    if (doc.contains("primitive")) {
        const Json& p = doc["primitive"];
        // Names are compared exactly with Primitives::nameOf, so "cube" in lower case matches
        // nothing.
        for (PrimitiveType t : {PrimitiveType::Cube, PrimitiveType::Quad, PrimitiveType::Sphere,
                                PrimitiveType::Cylinder})
            if (p.is_string() && p.get<std::string>() == Primitives::nameOf(t))
                return Primitives::buildMesh(t);
        r.fail("'primitive': expected Cube, Quad, Sphere or Cylinder");
    }
    auto mesh = std::make_unique<Mesh>();
    // Vertices go first, because the setters below check their lists against the vertex count.
    mesh->setVertices(readVectors<Vector3, 3>(r, "vertices"));
    std::vector<int> tris;
    if (doc.contains("triangles")) {
        if (!doc["triangles"].is_array()) r.fail("'triangles': expected an array of indices");
        for (const Json& i : doc["triangles"]) {
            if (!i.is_number_integer()) r.fail("'triangles': expected integer indices");
            tris.push_back(i.get<int>());
        }
    }
    if (!mesh->setTriangles(std::move(tris))) r.fail("'triangles': an index names no vertex");
    auto normals = readVectors<Vector3, 3>(r, "normals");
    // This has to follow setTriangles, since the computed normals are summed from the triangles.
    if (normals.empty())
        mesh->recalculateNormals();
    else if (!mesh->setNormals(std::move(normals)))
        r.fail("'normals': one per vertex");
    // Without "uv" the list is empty, which setUV accepts, leaving the mesh with no texture
    // coordinates.
    if (!mesh->setUV(readVectors<Vector2, 2>(r, "uv"))) r.fail("'uv': one per vertex");
    return mesh;
}

// The constant exists for its initialiser, which registers loadMesh for files of type "mesh"
// during static initialisation.
[[maybe_unused]] const bool registered = Resources::addJsonLoader<Mesh>("mesh", loadMesh);

} // namespace

} // namespace vx
