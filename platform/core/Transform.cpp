/*
 * Maintains the transform tree and converts between local and world placement. Local values are
 * what is stored; world setters go through the parent's rotation or inverse matrix to reach them.
 * Writes spread a dirty mark downwards, and recompute works upwards, refreshing the parent before
 * itself. Moves in the tree pair detachFromParent with attachTo, where the scene's root list
 * stands in for children_ when there is no parent. setParent adds the checks around such a move
 * and passes a changed active state to the scene.
 */
#include "platform/core/Transform.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/RectTransform.h"
#include "platform/core/Scene.h"

#include <algorithm>
#include <cstring>

namespace vx {

namespace {
// Bit for bit, so a write of the value already held (even -0 over 0) is the only one skipped.
template <class T> bool sameBits(const T& a, const T& b) {
    // Unlike ==, this also finds a NaN equal to itself, so writing the same one again does not
    // dirty the subtree.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
} // namespace

Transform* Transform::getChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

Transform* Transform::find(std::string_view path) const {
    const Transform* t = this;
    size_t start = 0;
    while (t && start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view part = path.substr(start, slash - start);
        start = slash + 1;
        // Empty parts are skipped, so "a//b" means "a/b".
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : t->children_) {
            // Takes the first match at each level and does not come back to try a later sibling of
            // the same name.
            if (c->gameObject().name() == part && !c->gameObject().isDestroying()) {
                next = c;
                break;
            }
        }
        t = next;
    }
    // A path with no names never leaves this transform, and that counts as not found.
    return t == this ? nullptr : const_cast<Transform*>(t);
}

int Transform::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : gameObject().scene().rootTransforms();
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

// The index counts positions after this transform is taken out: in [A, B, C], moving A to 1 gives
// [B, A, C]. A negative or too large index puts it last.
void Transform::setSiblingIndex(int index) {
    Transform* p = parent_;
    detachFromParent();
    attachTo(p, index);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

bool Transform::isChildOf(const Transform& ancestor) const {
    // Starts at this transform, so it counts as its own child; setParent relies on that to refuse
    // an object as its own parent.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

// A root has depth 0, its grandchild 2.
int Transform::depth() const {
    int d = 0;
    for (const Transform* t = parent_; t; t = t->parent_)
        ++d;
    return d;
}

void Transform::detachFromParent() {
    // The lookup needs the old parent_, so the pointer is cleared last.
    auto& list = parent_ ? parent_->children_ : gameObject().scene_->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) list.erase(it);
    parent_ = nullptr;
}

void Transform::attachTo(Transform* parent, int index) {
    parent_ = parent;
    auto& list = parent ? parent->children_ : gameObject().scene_->roots_;
    if (index < 0 || index >= static_cast<int>(list.size()))
        list.push_back(this);
    else
        list.insert(list.begin() + index, this);
    markDirty();
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->isChildOf(*this)) {
        Log::error("setParent: '" + gameObject().name() +
                   "' cannot become a child of its own descendant");
        return;
    }
    if (parent && parent->gameObject().scene_ != gameObject().scene_) {
        Log::error("setParent: '" + gameObject().name() +
                   "' and its new parent live in different scenes");
        return;
    }
    Vector3 wp;
    Quaternion wr;
    Vector3 ws;
    // Read before the move, while these still resolve through the old parent.
    if (worldPositionStays) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    detachFromParent();
    attachTo(parent, -1);
    if (worldPositionStays) {
        Quaternion parentRot = parent ? parent->rotation() : Quaternion::identity();
        localRotation_ = (Quaternion::inverse(parentRot) * wr).normalized();
        Vector3 ps = parent ? parent->lossyScale() : Vector3::one();
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
        // Undoes the new parent's scale per axis: a world scale of 6 under a parent scale of 3
        // becomes 2. Under a zero scale no local value could restore it, so 0 is stored.
        localScale_ = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
        markDirty();
        setPosition(wp);
    }
    GameObject& go = gameObject();
    bool parentActive = parent ? parent->gameObject().activeInHierarchy() : true;
    bool now = go.activeSelf() && parentActive;
    // Hooks may run from here, so it comes after the new placement is complete.
    if (now != go.activeInHierarchy()) go.scene().setActiveInHierarchy(go, now);
}

// Calls markDirty on the children, not itself, so branches that are already dirty are not walked
// again.
void Transform::markSubtreeDirty() {
    dirty_ = true;
    for (Transform* c : children_)
        c->markDirty();
}

Vector3 Transform::rectLocalPosition() const {
    // The cast holds because localPosition() comes here just when isRect_ is set. Depth stays in
    // localPosition_.z, while x and y come from the rect.
    const auto* rt = static_cast<const RectTransform*>(this);
    Vector2 p = rt->localPivotPosition();
    return {p.x, p.y, localPosition_.z};
}

void Transform::setRectLocalPosition(Vector3 p) {
    static_cast<RectTransform*>(this)->setLocalPivotPosition({p.x, p.y});
    localPosition_.z = p.z;
    markDirty();
}

void Transform::setLocalRotation(Quaternion q) {
    Quaternion n = q.normalized();
    if (sameBits(n, localRotation_)) return;
    localRotation_ = n;
    markDirty();
}

void Transform::setLocalScale(Vector3 s) {
    if (sameBits(s, localScale_)) return;
    localScale_ = s;
    markDirty();
}

void Transform::setLocalPositionAndRotation(Vector3 p, Quaternion q) {
    setLocalRotation(q);
    setLocalPosition(p);
}

void Transform::setRotation(Quaternion q) {
    Quaternion parentRot = parent_ ? parent_->rotation() : Quaternion::identity();
    setLocalRotation(Quaternion::inverse(parentRot) * q);
}

void Transform::setPositionAndRotation(Vector3 p, Quaternion q) {
    setRotation(q);
    setPosition(p);
}

// Multiplies scales per axis and ignores rotation, so it is approximate when a rotated child sits
// under an unevenly scaled parent.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_)
        s = Vector3::scale(s, t->localScale_);
    return s;
}

void Transform::recompute() const {
    Vector3 lp = localPosition();
    Matrix4x4 local = Matrix4x4::TRS(lp, localRotation_, localScale_);
    if (parent_) {
        // This call brings the parent up to date, which the direct read of its worldRotation_
        // below depends on.
        localToWorld_ = parent_->localToWorldMatrix().mulAffine(local);
        // A product of unit rotations, recomputed from the local one each time: no drift.
        worldRotation_ = parent_->worldRotation_ * localRotation_;
    } else {
        localToWorld_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
    // The inverse is just marked stale here and built when worldToLocalMatrix() is next asked for
    // it.
    inverseDirty_ = true;
}

void Transform::translate(Vector3 d, Space space) {
    // Turned but not scaled, so the distance moved is in world units whatever the object's scale.
    if (space == Space::Self) d = transformDirection(d);
    setPosition(position() + d);
}

void Transform::rotate(Vector3 e, Space space) {
    Quaternion q = Quaternion::euler(e);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        setLocalRotation(localRotation_ * q);
    else
        setRotation(q * rotation());
}

void Transform::rotate(Vector3 axis, float degrees, Space space) {
    Quaternion q = Quaternion::angleAxis(degrees, axis);
    if (space == Space::Self)
        setLocalRotation(localRotation_ * q);
    else
        setRotation(q * rotation());
}

void Transform::rotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion q = Quaternion::angleAxis(degrees, axis);
    Vector3 p = position();
    // Swings the offset from the pivot: half a turn about y around the origin takes (1, 0, 0) to
    // (-1, 0, 0). The rotation below then turns the object by the same amount.
    setPosition(point + q * (p - point));
    setRotation(q * rotation());
}

void Transform::lookAt(Vector3 worldPoint, Vector3 worldUp) {
    Vector3 dir = worldPoint - position();
    // A target at practically the same point gives no direction to face, so the rotation is kept.
    if (dir.sqrMagnitude() < Mathf::PointEqualitySqr) return;
    setRotation(Quaternion::lookRotation(dir, worldUp));
}

} // namespace vx
