/*
 * Records an object's path as timed points, drops old ones from the front and reports a box around
 * the rest. Each late update expires points before recording, so a trail goes on fading while
 * emitting is off.
 */
#include "platform/render/TrailRenderer.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"

#include <algorithm>

namespace vx {

std::vector<Vector3> TrailRenderer::positions() const {
    std::vector<Vector3> out;
    out.reserve(points_.size());
    for (const Point& p : points_)
        out.push_back(p.position);
    return out;
}

void TrailRenderer::addPosition(Vector3 p) {
    points_.push_back({p, engine().time().time()});
}

void TrailRenderer::expire(double now) {
    // Points are appended with the current time, so the oldest come first and the search can stop
    // at the first young one. When none is young enough, the whole list is erased.
    auto firstAlive = std::find_if(points_.begin(), points_.end(),
                                   [&](const Point& p) { return now - p.birth <= time; });
    points_.erase(points_.begin(), firstAlive);
}

void TrailRenderer::onLateUpdate() {
    double now = engine().time().time();
    expire(now);
    if (!emitting) return;
    Vector3 here = transform().position();
    // Distance is measured from the last recorded point, not the last frame, so slow movement adds
    // up until it reaches the threshold.
    if (points_.empty() || Vector3::distance(points_.back().position, here) >= minVertexDistance)
        points_.push_back({here, now});
}

Bounds TrailRenderer::bounds() const {
    if (points_.empty()) return Renderer::bounds();
    Vector3 mn = points_[0].position, mx = mn;
    for (const Point& p : points_) {
        mn = Vector3::min(mn, p.position);
        mx = Vector3::max(mx, p.position);
    }
    Bounds b;
    b.setMinMax(mn, mx);
    b.expand(std::max(startWidth, endWidth));
    return b;
}

VX_COMPONENT(TrailRenderer) {
    t.base<Renderer>();
    t.field("time", &TrailRenderer::time);
    t.field("startWidth", &TrailRenderer::startWidth);
    t.field("endWidth", &TrailRenderer::endWidth);
    t.field("minVertexDistance", &TrailRenderer::minVertexDistance);
    t.field("emitting", &TrailRenderer::emitting);
}

} // namespace vx
