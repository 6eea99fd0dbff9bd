#pragma once

#include "platform/assets/Asset.h"
#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/core/Vector.h"

#include <memory>
#include <vector>

namespace vx {

// Triangles over a vertex list, in the mesh's own space. Triangles are index triples wound so
// that cross(b - a, c - a) points out of the front face. Bounds follow the vertices.
class Mesh final : public Asset {
public:
    Mesh() : Asset("mesh") {}

    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<int>& triangles() const { return triangles_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }

    // Also recomputes the bounds. Per-vertex lists of another length are dropped, and so are
    // triangles that name a vertex no longer there.
    void setVertices(std::vector<Vector3> v);
    // Per-vertex lists: refused (false, logged) unless empty or one entry per vertex.
    bool setNormals(std::vector<Vector3> n);
    bool setUV(std::vector<Vector2> uv);
    bool setColors(std::vector<Color> c);
    // Refused (false, logged) unless a multiple of three, every index naming a vertex: the
    // backend reads vertices by these indices.
    bool setTriangles(std::vector<int> t);
    void clear();

    const Bounds& bounds() const { return bounds_; }
    void recalculateBounds();
    // Area-weighted face normals summed per vertex.
    void recalculateNormals();

    std::unique_ptr<Mesh> clone() const;

    // Whether the triangles enclose a solid, so no back face shows from outside it (the backend
    // may then skip back faces). Any change of the triangles clears it.
    bool closed() const { return closed_; }
    void setClosed(bool c) { closed_ = c; }

    // Whether the triangles stand for the sphere of diameter 1 at the origin, as the sphere
    // primitive's do (the backend may then draw the exact sphere). Any edit clears it.
    bool unitSphere() const { return unitSphere_; }
    void setUnitSphere(bool s) { unitSphere_ = s; }

    // A coarser version drawn in place of the mesh while the whole mesh spans at most maxPixels
    // on the screen. Any edit of the mesh drops them (they would no longer match); clones and
    // physics take the mesh itself.
    struct Lod {
        float maxPixels;
        std::unique_ptr<Mesh> mesh;
    };
    // Kept in increasing maxPixels.
    void addLod(float maxPixels, std::unique_ptr<Mesh> mesh);
    const std::vector<Lod>& lods() const { return lods_; }
    // The coarsest version good for that many pixels across: a stand-in, or the mesh itself.
    const Mesh& forPixels(float pixels) const;
    Mesh& forPixels(float pixels) {
        return const_cast<Mesh&>(static_cast<const Mesh*>(this)->forPixels(pixels));
    }

private:
    bool perVertex(size_t n, const char* what) const;

    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uv_;
    std::vector<Color> colors_;
    std::vector<int> triangles_;
    Bounds bounds_;
    bool closed_ = false;
    bool unitSphere_ = false;
    std::vector<Lod> lods_;
};

} // namespace vx
