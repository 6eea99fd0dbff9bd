/*
 * Makes triangle or convex hull shapes from a mesh and works out surface details for ray hits on
 * it. cook() copies the mesh into a shared MeshData and, when there are triangles, builds a search
 * tree over the copy; meshShape() later makes a scaled shape from that data. The data must be
 * ready before the world builds a shape, so setSharedMesh() cooks before geometryChanged(), and
 * onEnable() before joining the world. addSurfaceData() reads the same copy, so its triangle
 * numbers match the simulated ones.
 */
#include "platform/physics/MeshCollider.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/detail/PhysicsState.h"
#include "platform/render/MeshFilter.h"

#include <algorithm>

namespace vx {

namespace detail {

// The triangles as the simulation reads them: a copy, so later edits of the mesh cannot pull
// the arrays from under Bullet; shared by every shape made from it.
struct MeshData {
    std::vector<Vector3> positions;
    std::vector<int> indices;
    std::vector<Vector2> uv;
    btTriangleIndexVertexArray triangles;
    // Declared last on purpose of lifetime: members are destroyed in reverse, so the tree goes
    // before the triangle view it reads, and that view before the arrays it points into.
    std::unique_ptr<btBvhTriangleMeshShape> bvh;

    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
};

namespace {

// Scaled shapes that keep the triangle data they read alive for as long as they exist.
struct ScaledMeshShape final : btScaledBvhTriangleMeshShape {
    // The base is initialised before data, so d still holds the mesh when its bvh is read and is
    // moved from only afterwards.
    ScaledMeshShape(std::shared_ptr<const MeshData> d, const btVector3& scale)
        : btScaledBvhTriangleMeshShape(d->bvh.get(), scale), data(std::move(d)) {}
    std::shared_ptr<const MeshData> data;
};

std::unique_ptr<btCollisionShape> hullOf(const MeshData& d, Vector3 scale) {
    auto hull = std::make_unique<btConvexHullShape>();
    for (Vector3 p : d.positions)
        hull->addPoint(toBt(p), false);
    // Points were added without updating the bounding box, so it is computed once here instead of
    // once per point.
    hull->recalcLocalAabb();
    hull->setLocalScaling(toBt(scale));
    // The margin lies outside a hull: keep it a small share of the hull's size.
    btVector3 mn, mx;
    hull->getAabb(btTransform::getIdentity(), mn, mx);
    const btVector3 size = mx - mn;
    // The margin is 5% of the thinnest side measured, capped at 0.01: a side of 0.1 gives 0.005,
    // and the cap applies from 0.2 upwards. The 1e-4 floor keeps the margin above zero.
    hull->setMargin(std::min(0.01f, 0.05f * std::max(size[size.minAxis()], 1e-4f)));
    return hull;
}

} // namespace

std::unique_ptr<btCollisionShape> WorldImpl::meshShape(const MeshCollider& c, Vector3 scale,
                                                       bool hull) {
    const std::shared_ptr<const MeshData>& d = c.data_;
    // Mirroring is dropped and only the size of the scale counts: (-2, 1, 1) is simulated as (2,
    // 1, 1). addSurfaceData() divides by the absolute scale to match.
    scale = {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    if (!d || d->positions.empty()) return std::make_unique<btEmptyShape>();
    if (hull) return hullOf(*d, scale);
    // Vertices without triangles have no tree; they can form a hull but not a triangle shape.
    if (!d->bvh) return std::make_unique<btEmptyShape>();
    return std::make_unique<ScaledMeshShape>(d, toBt(scale));
}

void WorldImpl::addSurfaceData(RaycastHit& hit, int triangle) {
    auto* mc = dynamic_cast<MeshCollider*>(hit.collider.get());
    if (!mc || triangle < 0 || !mc->state_ || !mc->state_->object) return;
    const MeshData* d = mc->data_.get();
    if (!d || triangle >= d->triangleCount()) return;
    // Into the mesh's own unscaled space, where its corners are.
    const ColliderState& s = *mc->state_;
    const btVector3 local = s.object->getWorldTransform().inverse() * toBt(hit.point);
    const Vector3 sc = s.shapeScale;
    // The inverse transform removed position and rotation, and the scale is divided out here: a
    // local x of 3 at scale 2 becomes 1.5. An axis scaled to zero gives 0 instead of a division by
    // zero.
    const Vector3 p{sc.x != 0 ? local.x() / std::fabs(sc.x) : 0.0f,
                    sc.y != 0 ? local.y() / std::fabs(sc.y) : 0.0f,
                    sc.z != 0 ? local.z() / std::fabs(sc.z) : 0.0f};
    const int i0 = d->indices[3 * triangle], i1 = d->indices[3 * triangle + 1],
              i2 = d->indices[3 * triangle + 2];
    const Vector3 a = d->positions[i0], e0 = d->positions[i1] - a, e1 = d->positions[i2] - a;
    const Vector3 e2 = p - a;
    const float d00 = Vector3::dot(e0, e0), d01 = Vector3::dot(e0, e1), d11 = Vector3::dot(e1, e1);
    const float d20 = Vector3::dot(e2, e0), d21 = Vector3::dot(e2, e1);
    const float denom = d00 * d11 - d01 * d01;
    // Zero means that the triangle has no area, so no weights exist and the hit's surface fields
    // stay as they were.
    if (denom == 0) return;
    // v and w are the weights of the second and third corners, and the first gets the rest. A
    // point halfway along e0 gives v = 0.5 and w = 0, so the coordinates are (0.5, 0.5, 0).
    const float v = (d11 * d20 - d01 * d21) / denom;
    const float w = (d00 * d21 - d01 * d20) / denom;
    hit.triangleIndex = triangle;
    hit.barycentricCoordinate = {1 - v - w, v, w};
    if (!d->uv.empty()) hit.textureCoord = d->uv[i0] * (1 - v - w) + d->uv[i1] * v + d->uv[i2] * w;
}

} // namespace detail

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

void MeshCollider::cook() {
    // This gives up only the collider's own share; triangle shapes made earlier keep the old data
    // alive until they are gone.
    data_.reset();
    const Mesh* m = mesh_.get();
    if (!m) return;
    auto d = std::make_shared<detail::MeshData>();
    d->positions = m->vertices();
    d->indices = m->triangles();
    // Texture coordinates are kept only when there is one per vertex, which lets addSurfaceData()
    // index them like positions.
    if (m->uv().size() == d->positions.size()) d->uv = m->uv();
    if (!d->indices.empty()) {
        btIndexedMesh part;
        part.m_numTriangles = d->triangleCount();
        // Bullet is given raw pointers into d's vectors, so these must not be resized from here
        // on. Moving the shared pointer into data_ leaves the addresses unchanged.
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(d->indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = static_cast<int>(d->positions.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(d->positions.data());
        part.m_vertexStride = sizeof(Vector3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        d->triangles.addIndexedMesh(part, PHY_INTEGER);
        d->bvh = std::make_unique<btBvhTriangleMeshShape>(&d->triangles, true);
    }
    data_ = std::move(d);
}

void MeshCollider::setSharedMesh(Ref<Mesh> mesh) {
    mesh_ = std::move(mesh);
    cook();
    geometryChanged();
}

void MeshCollider::setConvex(bool convex) {
    if (convex == convex_) return;
    convex_ = convex;
    geometryChanged();
}

ColliderGeometry MeshCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Mesh;
    // Only the kind and the hull choice travel in the description; meshShape() takes the vertices
    // and triangles from data_.
    g.convex = convex_;
    return g;
}

void MeshCollider::onEnable() {
    // A mesh that was set explicitly wins; the filter's mesh is taken only when there is none.
    if (!mesh_)
        if (auto* filter = gameObject().getComponent<MeshFilter>()) {
            mesh_ = filter->sharedMeshRef();
            cook();
        }
    if (mesh_ && !data_) cook();
    Collider::onEnable();
}

VX_COMPONENT(MeshCollider) {
    t.base<Collider>();
    t.property("sharedMesh", &MeshCollider::sharedMeshRef, &MeshCollider::setSharedMesh);
    t.property("convex", &MeshCollider::convex, &MeshCollider::setConvex);
}

} // namespace vx
