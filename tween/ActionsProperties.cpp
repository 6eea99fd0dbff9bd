#include "tween/Actions.h"

#include "platform/core/Mathf.h"
#include "platform/core/RectTransform.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"

#include <cmath>

namespace vx {

namespace {
bool isZero(Vector3 v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}
} // namespace

// d is the progress of the current cycle, 0 to 1; a reverse run goes from the "to" values to
// the "from" values, except an orbit, which always turns from angleFrom to angleTo.
void Actions::updateProperties(float d) {
    const float a = Mathf::clamp01(d);
    // The bump is exactly 0 at both ends, so the end state carries no rounding residue; without
    // an amplitude the sine is not worth its cost.
    const float s = d > 0 && d < 1 && !isZero(sinOffset) ? std::sin(Mathf::PI * d) : 0.0f;
    switch (type) {
    case enType::MoveTo:
        applyMove(a, s);
        break;
    case enType::RotateTo:
        applyRotate(a, s);
        break;
    case enType::ScaleTo:
        transform().setLocalScale((_reverse ? Vector3::lerp(scaleTo, scaleFrom, a)
                                            : Vector3::lerp(scaleFrom, scaleTo, a)) +
                                  sinOffset * s);
        break;
    case enType::ColorTo:
        if (useOriginalColor)
            setChildrenColorByOriginalColor(_reverse, a);
        else
            setChildrenColor(_reverse ? Color::lerp(colorTo, colorFrom, a)
                                      : Color::lerp(colorFrom, colorTo, a));
        break;
    case enType::AlphaTo:
        setChildrenAlpha(_reverse ? Mathf::lerp(alphaTo, alphaFrom, a)
                                  : Mathf::lerp(alphaFrom, alphaTo, a));
        break;
    case enType::RotateAround: {
        Transform& t = transform();
        if (Transform* c = center.get()) centerPositon = c->position();
        t.setPositionAndRotation(_orignialPosition, _originalRotation);
        t.rotateAround(centerPositon, axis, Mathf::lerp(angleFrom, angleTo, a));
        break;
    }
    case enType::Unknown:
        break;
    }
}

void Actions::applyMove(float a, float s) {
    Transform& t = transform();
    if (Transform* from = moveFrom.get())
        moveFromPosition = isWorldPositon ? from->position() : from->localPosition();
    if (Transform* to = moveTo.get())
        moveToPosition = isWorldPositon ? to->position() : to->localPosition();
    if (Transform* look = lookAtTarget.get()) t.lookAt(*look, Vector3::up());
    // The offsets count for this step only; the stored points never accumulate them.
    const Vector3 start = moveFromPosition + moveFromOffset;
    const Vector3 end = moveToPosition + moveToOffset;
    const Vector3 p =
        (_reverse ? Vector3::lerp(end, start, a) : Vector3::lerp(start, end, a)) + sinOffset * s;
    if (isWorldPositon) {
        Rigidbody* body = useRigidBody ? _rigidbody.get() : nullptr;
        if (body)
            body->movePosition(p);
        else
            t.setPosition(p);
    } else if (!useAnchorPosition) {
        t.setLocalPosition(p);
    } else if (t.isRect()) {
        static_cast<RectTransform&>(t).setAnchoredPosition({p.x, p.y});
    }
}

void Actions::applyRotate(float a, float s) {
    Transform& t = transform();
    if (Transform* from = rotateFromTarget.get())
        rotateFrom = isWorldPositon ? from->eulerAngles() : from->localEulerAngles();
    if (Transform* to = rotateToTarget.get())
        rotateTo = isWorldPositon ? to->eulerAngles() : to->localEulerAngles();
    if (useEulerAngle) {
        // Plain interpolation of the angles, no wrapping and no bump.
        const Vector3 e = _reverse ? Vector3::lerp(rotateTo, rotateFrom, a)
                                   : Vector3::lerp(rotateFrom, rotateTo, a);
        if (isWorldPositon)
            t.setEulerAngles(e);
        else
            t.setLocalEulerAngles(e);
        return;
    }
    const Quaternion from = Quaternion::euler(rotateFrom);
    const Quaternion to = Quaternion::euler(rotateTo);
    const Quaternion q = _reverse ? Quaternion::lerp(to, from, a) : Quaternion::lerp(from, to, a);
    if (isWorldPositon)
        t.setRotation(q);
    else
        t.setLocalRotation(q);
    const Vector3 bump = sinOffset * s;
    // Without a bump the angles read back would only be written again.
    if (isZero(bump)) return;
    if (isWorldPositon)
        t.setEulerAngles(t.eulerAngles() + bump);
    else
        t.setLocalEulerAngles(t.localEulerAngles() + bump);
}

void Actions::setChildrenColor(Color clr) {
    for (const ColorTarget& target : _colorableControls)
        target.set(clr);
}

void Actions::setChildrenColorByOriginalColor(bool reverse, float t) {
    for (size_t i = 0; i < _colorableControls.size(); ++i) {
        const Color origin = _originColors[i];
        _colorableControls[i].set(reverse ? Color::lerp(colorTo, origin, t)
                                          : Color::lerp(origin, colorTo, t));
    }
}

void Actions::setChildrenAlpha(float alpha) {
    for (size_t i = 0; i < _colorableControls.size(); ++i) {
        Color c;
        if (!_colorableControls[i].get(c)) continue;
        c.a = _originColors[i].a * alpha;
        _colorableControls[i].set(c);
    }
}

} // namespace vx
