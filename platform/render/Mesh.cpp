#include "platform/render/Mesh.h"

#include "platform/core/Log.h"

namespace vx {

void Mesh::setVertices(std::vector<Vector3> v) {
    vertices_ = std::move(v);
    lods_.clear();
    unitSphere_ = false;
    recalculateBounds();
    // Lists that no longer match would make the backend read past the vertices.
    size_t n = vertices_.size();
    // An empty list means the attribute is absent, which fits any vertex count.
    if (!normals_.empty() && normals_.size() != n) normals_.clear();
    if (!uv_.empty() && uv_.size() != n) uv_.clear();
    if (!colors_.empty() && colors_.size() != n) colors_.clear();
    for (int i : triangles_) {
        // Only the upper bound needs testing, since setTriangles has already refused negative
        // indices.
        if (i >= vertexCount()) {
            Log::error("mesh '" + name() + "': the triangles name vertices past the new " +
                       std::to_string(n) + "; triangles cleared");
            triangles_.clear();
            closed_ = false;
            break;
        }
    }
}

bool Mesh::perVertex(size_t n, const char* what) const {
    // Zero entries pass, so a caller can remove an attribute by setting an empty list.
    if (n == 0 || n == vertices_.size()) return true;
    Log::error("mesh '" + name() + "': " + std::to_string(n) + " " + what + " for " +
               std::to_string(vertices_.size()) + " vertices; not set");
    return false;
}

bool Mesh::setNormals(std::vector<Vector3> n) {
    if (!perVertex(n.size(), "normals")) return false;
    normals_ = std::move(n);
    lods_.clear();
    unitSphere_ = false;
    return true;
}

bool Mesh::setUV(std::vector<Vector2> uv) {
    if (!perVertex(uv.size(), "texture coordinates")) return false;
    uv_ = std::move(uv);
    lods_.clear();
    unitSphere_ = false;
    return true;
}

bool Mesh::setColors(std::vector<Color> c) {
    if (!perVertex(c.size(), "colours")) return false;
    colors_ = std::move(c);
    lods_.clear();
    unitSphere_ = false;
    return true;
}

bool Mesh::setTriangles(std::vector<int> t) {
    if (t.size() % 3 != 0) {
        Log::error("mesh '" + name() + "': " + std::to_string(t.size()) +
                   " triangle indices is not a multiple of three; not set");
        return false;
    }
    // The whole list is checked before anything is stored, so a refused call leaves the old
    // triangles in place.
    for (int i : t) {
        if (i < 0 || i >= vertexCount()) {
            Log::error("mesh '" + name() + "': triangle index " + std::to_string(i) +
                       " names no vertex (" + std::to_string(vertexCount()) + "); not set");
            return false;
        }
    }
    triangles_ = std::move(t);
    closed_ = false;
    lods_.clear();
    unitSphere_ = false;
    return true;
}

void Mesh::clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    colors_.clear();
    triangles_.clear();
    bounds_ = {};
    closed_ = false;
    lods_.clear();
    unitSphere_ = false;
}

void Mesh::recalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from the first vertex rather than the origin keeps the box tight: vertices spanning
    // x 5 to 7 must not give a box reaching back to 0.
    Vector3 mn = vertices_[0], mx = vertices_[0];
    for (const Vector3& v : vertices_) {
        mn = Vector3::min(mn, v);
        mx = Vector3::max(mx, v);
    }
    bounds_.setMinMax(mn, mx);
}

void Mesh::recalculateNormals() {
    std::vector<Vector3> n(vertices_.size());
    // Written as i + 2 < size because size() - 2 would wrap round on an empty list.
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        // The cross product is twice as long as the triangle's area, so adding it unnormalised
        // gives the weighting: a face of area 2 counts four times as much as one of area 0.5.
        Vector3 face = Vector3::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        n[a] += face;
        n[b] += face;
        n[c] += face;
    }
    for (Vector3& v : n)
        v = v.normalized();
    normals_ = std::move(n);
    lods_.clear();
    unitSphere_ = false;
}

std::unique_ptr<Mesh> Mesh::clone() const {
    auto m = std::make_unique<Mesh>();
    // Fields are copied directly because the setters would clear closed_ and unitSphere_.
    m->vertices_ = vertices_;
    m->normals_ = normals_;
    m->uv_ = uv_;
    m->colors_ = colors_;
    m->triangles_ = triangles_;
    m->bounds_ = bounds_;
    m->closed_ = closed_;
    m->unitSphere_ = unitSphere_;
    m->setName(name());
    return m;
}

void Mesh::addLod(float maxPixels, std::unique_ptr<Mesh> mesh) {
    if (!mesh) return;
    auto at = lods_.begin();
    while (at != lods_.end() && at->maxPixels <= maxPixels)
        ++at;
    lods_.insert(at, Lod{maxPixels, std::move(mesh)});
}

const Mesh& Mesh::forPixels(float pixels) const {
    for (const Lod& l : lods_)
        if (pixels <= l.maxPixels) return *l.mesh;
    return *this;
}

} // namespace vx
