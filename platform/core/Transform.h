#pragma once

#include "platform/core/Component.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace vx {

enum class Space { Self, World };

// Placement of a scene object: local position, rotation and scale under its parent. World
// matrices are cached; a change marks the subtree dirty and the next read recomputes.
class Transform : public Component {
public:
    const char* typeName() const override { return "Transform"; }

    // Hierarchy
    Transform* parent() const { return parent_; }
    // Keeps the world placement when worldPositionStays, else keeps the local values.
    void setParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* getChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    // Direct child by name, or a path of names separated by '/'; null when missing.
    Transform* find(std::string_view path) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling() { setSiblingIndex(1 << 30); }
    Transform& root();
    bool isChildOf(const Transform& ancestor) const;
    int depth() const;
    bool isRect() const { return isRect_; }

    // Local placement
    Vector3 localPosition() const { return isRect_ ? rectLocalPosition() : localPosition_; }
    // Inline for the common case, a plain transform moved somewhere new: a scene moving many
    // objects a frame spends much of it here.
    void setLocalPosition(Vector3 p) {
        if (isRect_) return setRectLocalPosition(p);
        // Objects set to where they already are (a bee waiting in place) keep their matrices.
        if (std::memcmp(&p, &localPosition_, sizeof p) == 0) return;
        localPosition_ = p;
        markDirty();
    }
    Quaternion localRotation() const { return localRotation_; }
    void setLocalRotation(Quaternion q);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vector3 e) { setLocalRotation(Quaternion::euler(e)); }
    Vector3 localScale() const { return localScale_; }
    void setLocalScale(Vector3 s);
    void setLocalPositionAndRotation(Vector3 p, Quaternion q);

    // World placement
    // A dirty transform answers from its parent's matrix without recomputing its own, so a
    // transform written and read every frame (and otherwise unread) never builds its matrix.
    // Both give the same bits as the full recompute.
    Vector3 position() const {
        if (!dirty_) return localToWorld_.translation();
        return parent_ ? parent_->localToWorldMatrix().multiplyPoint3x4(localPosition())
                       : localPosition();
    }
    void setPosition(Vector3 p) {
        setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
    }
    Quaternion rotation() const {
        if (!dirty_) return worldRotation_;
        if (!parent_) return localRotation_;
        // The parent is brought up to date (once), so a deep dirty chain is not re-walked on
        // every read.
        parent_->clean();
        return parent_->worldRotation_ * localRotation_;
    }
    void setRotation(Quaternion q);
    // For a rotation of unit length by construction (to rounding): stored as given, without
    // the normalisation setRotation makes.
    void setUnitRotation(Quaternion q) {
        Quaternion local = parent_ ? Quaternion::inverse(parent_->rotation()) * q : q;
        if (std::memcmp(&local, &localRotation_, sizeof local) == 0) return;
        localRotation_ = local;
        markDirty();
    }
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vector3 e) { setRotation(Quaternion::euler(e)); }
    void setPositionAndRotation(Vector3 p, Quaternion q);
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void setForward(Vector3 f) { setRotation(Quaternion::lookRotation(f, Vector3::up())); }
    void setUp(Vector3 u) { setRotation(Quaternion::fromToRotation(Vector3::up(), u)); }
    void setRight(Vector3 r) { setRotation(Quaternion::fromToRotation(Vector3::right(), r)); }

    void translate(Vector3 delta, Space space = Space::Self);
    void rotate(Vector3 eulerDegrees, Space space = Space::Self);
    void rotate(Vector3 axis, float degrees, Space space = Space::Self);
    void rotateAround(Vector3 point, Vector3 axis, float degrees);
    void lookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up());
    void lookAt(const Transform& target, Vector3 worldUp = Vector3::up()) {
        lookAt(target.position(), worldUp);
    }

    // Conversions between local and world space
    Vector3 transformPoint(Vector3 p) const { return localToWorldMatrix().multiplyPoint3x4(p); }
    Vector3 inverseTransformPoint(Vector3 p) const {
        return worldToLocalMatrix().multiplyPoint3x4(p);
    }
    // With scale, without translation.
    Vector3 transformVector(Vector3 v) const { return localToWorldMatrix().multiplyVector(v); }
    Vector3 inverseTransformVector(Vector3 v) const {
        return worldToLocalMatrix().multiplyVector(v);
    }
    // Rotation only.
    Vector3 transformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 inverseTransformDirection(Vector3 d) const {
        return Quaternion::inverse(rotation()) * d;
    }

    const Matrix4x4& localToWorldMatrix() const {
        clean();
        return localToWorld_;
    }
    // Cached until the transform or an ancestor changes.
    const Matrix4x4& worldToLocalMatrix() const {
        clean();
        if (inverseDirty_) {
            worldToLocal_ = localToWorld_.inverse();
            inverseDirty_ = false;
        }
        return worldToLocal_;
    }

protected:
    Transform() = default;
    // Marks this transform and every descendant dirty. A clean transform always has a clean
    // parent, so a dirty one has only dirty descendants and the walk can stop there.
    void markDirty() {
        if (!dirty_) markSubtreeDirty();
    }

private:
    friend class GameObject;
    friend class Scene;
    void clean() const {
        if (dirty_) recompute();
    }
    void recompute() const;
    void markSubtreeDirty();
    void setRectLocalPosition(Vector3 p);
    Vector3 rectLocalPosition() const;
    void detachFromParent();
    void attachTo(Transform* parent, int index);

    // Declared in the order a frame reads them, so a read or write of a placement touches as
    // few cache lines as it can; the inverse and the children come last.
    mutable bool dirty_ = true;
    mutable bool inverseDirty_ = true;

protected:
    bool isRect_ = false;

private:
    Transform* parent_ = nullptr;

protected:
    Vector3 localPosition_;

private:
    Quaternion localRotation_;
    Vector3 localScale_{1, 1, 1};
    mutable Quaternion worldRotation_;
    mutable Matrix4x4 localToWorld_;
    std::vector<Transform*> children_;
    mutable Matrix4x4 worldToLocal_;
};

} // namespace vx
