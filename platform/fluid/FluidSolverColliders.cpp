#include "platform/fluid/FluidSolver.h"

#include "platform/fluid/FluidSolverDetail.h"
#include "platform/fluid/FluidThreadPool.h"

#include <algorithm>
#include <cmath>

namespace vx {

using namespace fluid_detail;

namespace {

FluidPose interpolate(const FluidPose& a, const FluidPose& b, float t) {
    if (t <= 0) return a;
    if (t >= 1) return b;
    return {Vector3::lerpUnclamped(a.position, b.position, t),
            Quaternion::lerp(a.rotation, b.rotation, t)};
}

// Plain comparisons rather than fmin / fmax, which are library calls here, and inlined by
// component: it runs twice for every particle of every step.
inline float below(float p, float lo) {
    return p < lo ? p : lo;
}
inline float above(float p, float hi) {
    return p > hi ? p : hi;
}
inline void expand(Vector3& lo, Vector3& hi, Vector3 p) {
    lo = {below(p.x, lo.x), below(p.y, lo.y), below(p.z, lo.z)};
    hi = {above(p.x, hi.x), above(p.y, hi.y), above(p.z, hi.z)};
}

// Whether the box spanned by a and b misses [lo, hi]. Inlined: it runs for every particle
// near a collider in every pass.
inline bool outside(Vector3 a, Vector3 b, Vector3 lo, Vector3 hi) {
    return std::max(a.x, b.x) < lo.x || std::min(a.x, b.x) > hi.x || std::max(a.y, b.y) < lo.y ||
           std::min(a.y, b.y) > hi.y || std::max(a.z, b.z) < lo.z || std::min(a.z, b.z) > hi.z;
}

// Reduces the tangential part of the motion by friction * depth (Coulomb at position level).
Vector3 applyFriction(Vector3 from, Vector3 to, Vector3 n, float friction, float depth) {
    if (friction <= 0 || depth <= 0) return to;
    Vector3 motion = to - from;
    Vector3 tangent = motion - n * Vector3::dot(motion, n);
    float len = tangent.magnitude();
    if (len <= 0) return to;
    float cut = std::min(1.0f, friction * depth / len);
    return to - tangent * cut;
}

constexpr int MarchSteps = 32;

// Moves b (local) so the particle stays outside the shape inflated by r, sweeping from a.
// Returns whether b changed.
bool resolve(const FluidShape& shape, Vector3 a, Vector3& b, float r, float friction) {
    const float tol = 1e-4f * r;
    Vector3 na;
    float da = shape.distance(a, na) - r;
    if (da > tol) {
        Vector3 seg = b - a;
        float len = seg.magnitude();
        if (len <= 1e-12f) return false;
        float t = 0, d = da;
        Vector3 p = a, n = na;
        bool hit = false;
        // Sphere tracing: each advance is no longer than the free distance, so no surface is
        // skipped, however thin and however fast the particle. A particle sliding along a wall
        // just above the tolerance takes a step per free distance, up to the limit, and finds
        // nothing: a segment that provably stays clear skips the march (its outcome is known).
        const bool clear = shape.marchMisses(a, b, r, tol, da, len, MarchSteps);
        for (int it = 0; it < MarchSteps && !clear; ++it) {
            t += d / len;
            if (t >= 1) break;
            p = a + seg * t;
            d = shape.distance(p, n) - r;
            if (d < tol) {
                hit = true;
                break;
            }
        }
        if (!hit) {
            Vector3 nb;
            float db = shape.distance(b, nb) - r;
            if (db >= 0 || shape.thin()) return false;
            b = b + nb * (-db);
            return true;
        }
        float into = Vector3::dot(b - p, n);
        Vector3 slid = into < 0 ? b - n * into : b;
        Vector3 ns;
        if (shape.distance(slid, ns) - r < -tol) slid = p;
        b = applyFriction(p, slid, n, friction, std::max(0.0f, -into));
        return true;
    }
    Vector3 nb;
    float db = shape.distance(b, nb) - r;
    if (shape.thin()) {
        // Touching a two-sided segment: stay on the side the particle came from.
        if (Vector3::dot(na, nb) < 0) {
            Vector3 closest = b - nb * (db + r + shape.radius);
            Vector3 to = closest + na * (r + shape.radius);
            b = applyFriction(a, to, na, friction, (to - b).magnitude());
            return true;
        }
    }
    if (db >= 0) return false;
    Vector3 to = b + nb * (-db);
    b = applyFriction(a, to, nb, friction, -db);
    return true;
}

} // namespace

void FluidSolver::prepareColliders(float t0, float t1, float) {
    const float inflate = settings_.radius + settings_.contactOffset;
    for (Collider& c : colliders_) {
        if (!c.used) continue;
        FluidPose pa = interpolate(c.from, c.to, t0);
        FluidPose pb = interpolate(c.from, c.to, t1);
        c.ra = toMatrix(pa.rotation);
        c.rb = toMatrix(pb.rotation);
        c.ta = pa.position;
        c.tb = pb.position;
        c.shape.bounds(c.localLo, c.localHi);
        c.localLo = c.localLo - Vector3(inflate, inflate, inflate);
        c.localHi = c.localHi + Vector3(inflate, inflate, inflate);
        Vector3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
        for (int corner = 0; corner < 8; ++corner) {
            Vector3 p{corner & 1 ? c.localHi.x : c.localLo.x,
                      corner & 2 ? c.localHi.y : c.localLo.y,
                      corner & 4 ? c.localHi.z : c.localLo.z};
            expand(lo, hi, apply(c.ra, p) + c.ta);
            expand(lo, hi, apply(c.rb, p) + c.tb);
        }
        c.worldLo = lo;
        c.worldHi = hi;
    }
}

void FluidSolver::prepareChunkColliders() {
    int chunks = grid_.chunkCount();
    int count = static_cast<int>(colliders_.size());
    chunkColliderStart_.assign(static_cast<size_t>(chunks) + 1, 0);
    chunkColliders_.resize(static_cast<size_t>(chunks) * std::max(count, 1));
    chunkFree_.resize(static_cast<size_t>(chunks) * 6);
    if (count == 0) {
        for (int chunk = 0; chunk < chunks; ++chunk)
            for (int d = 0; d < 3; ++d) {
                chunkFree_[chunk * 6 + d] = -INFINITY;
                chunkFree_[chunk * 6 + 3 + d] = INFINITY;
            }
        return;
    }
    const int dims = twoD_ ? 2 : 3;
    // Particles move at most half a spacing per correction pass; the grid solve adds two (the
    // flow's correction and the drift's).
    const int moves =
        settings_.iterations + 1 + (settings_.pressure == FluidPressure::Grid ? 2 : 0);
    const float margin = moves * 0.5f * settings_.spacing;
    // The start positions lie within one predicted move of the predicted ones: that, rather
    // than a read of each start, widens the bounds, with room for the rounding of the move.
    const float move = predictedMove_ * 1.001f;
    const Vector3 slack = collideSlack();
    pool_->run(chunks, [&](int chunk) {
        Vector3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
        int begin = grid_.cellBegin(grid_.chunkCellBegin(chunk));
        int end = grid_.cellBegin(grid_.chunkCellEnd(chunk));
        const float* px = x_[0].data();
        const float* py = x_[1].data();
        const float* pz = dims == 3 ? x_[2].data() : nullptr;
        for (int k = begin; k < end; ++k)
            expand(lo, hi, Vector3(px[k], py[k], pz ? pz[k] : 0.0f));
        const float round = 1e-5f * std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z),
                                              std::fabs(hi.x), std::fabs(hi.y), std::fabs(hi.z)});
        const float reach = margin + move + round;
        lo = lo - Vector3(reach, reach, reach);
        hi = hi + Vector3(reach, reach, reach);
        int32_t* out = &chunkColliders_[static_cast<size_t>(chunk) * count];
        int found = 0;
        for (int i = 0; i < count; ++i) {
            const Collider& c = colliders_[i];
            if (!c.used) continue;
            if (c.worldHi.x < lo.x || c.worldLo.x > hi.x || c.worldHi.y < lo.y ||
                c.worldLo.y > hi.y || c.worldHi.z < lo.z || c.worldLo.z > hi.z)
                continue;
            out[found++] = i;
        }
        chunkColliderStart_[chunk + 1] = found;
        // The free box: cut, for each collider in turn, on the side that keeps the most of
        // the chunk's reach. Its faces are the colliders' own bounds, so inside it (strictly)
        // each collider's test rejects the particle exactly as it would have.
        float freeLo[3] = {-INFINITY, -INFINITY, -INFINITY},
              freeHi[3] = {INFINITY, INFINITY, INFINITY};
        float reachLo[3] = {lo.x, lo.y, lo.z}, reachHi[3] = {hi.x, hi.y, hi.z};
        for (int f = 0; f < found; ++f) {
            const Collider& c = colliders_[out[f]];
            const Vector3 rlo = c.worldLo - slack, rhi = c.worldHi + slack;
            const float cutLo[3] = {rlo.x, rlo.y, rlo.z}, cutHi[3] = {rhi.x, rhi.y, rhi.z};
            bool apart = false;
            for (int d = 0; d < 3; ++d)
                apart = apart || freeHi[d] <= cutLo[d] || freeLo[d] >= cutHi[d];
            if (apart) continue;
            int bestAxis = 0;
            bool bestBelow = true;
            float bestKept = -1;
            for (int d = 0; d < dims; ++d)
                for (bool below : {true, false}) {
                    float kept = 1;
                    for (int e = 0; e < dims; ++e) {
                        float l = reachLo[e], h = reachHi[e];
                        if (e == d && below) h = std::min(h, cutLo[d]);
                        if (e == d && !below) l = std::max(l, cutHi[d]);
                        kept *= std::max(0.0f, h - l);
                    }
                    if (kept > bestKept) {
                        bestKept = kept;
                        bestAxis = d;
                        bestBelow = below;
                    }
                }
            if (bestBelow) {
                freeHi[bestAxis] = std::min(freeHi[bestAxis], cutLo[bestAxis]);
                reachHi[bestAxis] = std::min(reachHi[bestAxis], cutLo[bestAxis]);
            } else {
                freeLo[bestAxis] = std::max(freeLo[bestAxis], cutHi[bestAxis]);
                reachLo[bestAxis] = std::max(reachLo[bestAxis], cutHi[bestAxis]);
            }
        }
        for (int d = 0; d < 3; ++d) {
            chunkFree_[chunk * 6 + d] = freeLo[d];
            chunkFree_[chunk * 6 + 3 + d] = freeHi[d];
        }
    });
}

void FluidSolver::collideNear(int chunk, Vector3 a, Vector3& b, float) {
    int count = chunkColliderStart_[chunk + 1];
    if (count == 0) return;
    const int32_t* list = &chunkColliders_[static_cast<size_t>(chunk) * colliders_.size()];
    const float r = settings_.radius;
    const Vector3 slack = collideSlack();
    for (int i = 0; i < count; ++i) {
        const Collider& c = colliders_[list[i]];
        // Most particles of a chunk are far from its colliders: the swept world bounds reject
        // them before any transform. The slack covers a turning collider's corners, which
        // bulge out of the bounds of its two poses.
        if (outside(a, b, c.worldLo - slack, c.worldHi + slack)) continue;
        Vector3 la = applyTransposed(c.ra, a - c.ta);
        Vector3 lb = applyTransposed(c.rb, b - c.tb);
        if (outside(la, lb, c.localLo, c.localHi)) continue;
        if (resolve(c.shape, la, lb, r, c.friction)) {
            b = apply(c.rb, lb) + c.tb;
            if (twoD_) b.z = 0;
        }
    }
}

void FluidSolver::gatherContacts(int chunk, int k, Vector3 x, Vector3& v, Vector3 vOld, float dt,
                                 bool last) {
    int count = chunkColliderStart_[chunk + 1];
    if (count == 0 || inFreeBox(chunk, x)) return;
    const int32_t* list = &chunkColliders_[static_cast<size_t>(chunk) * colliders_.size()];
    const float r = settings_.radius;
    const float range = settings_.contactOffset;
    // The local box at the end pose lies within the swept world bounds: those reject most
    // particles before the transform. The slack covers the transform's rounding.
    const Vector3 slack = collideSlack();
    for (int i = 0; i < count; ++i) {
        const Collider& c = colliders_[list[i]];
        if (outside(x, x, c.worldLo - slack, c.worldHi + slack)) continue;
        Vector3 lb = applyTransposed(c.rb, x - c.tb);
        if (outside(lb, lb, c.localLo, c.localHi)) continue;
        Vector3 n;
        float d = c.shape.distance(lb, n) - r;
        if (!(d < range)) continue;
        if (last) chunkContacts_[chunk].push_back({d, order_[k], list[i]});
        if (c.restitution > 0 && d < 0.01f * r) {
            // Bounce relative to the collider's own motion at the contact point.
            Vector3 vc = (x - (apply(c.ra, lb) + c.ta)) / dt;
            Vector3 nw = apply(c.rb, n);
            float vnOld = Vector3::dot(vOld - vc, nw);
            float vn = Vector3::dot(v - vc, nw);
            float target = -c.restitution * vnOld;
            if (vnOld < 0 && vn < target) v = v + nw * (target - vn);
        }
    }
}

} // namespace vx
