/*
 * Runs the neighbour sweeps of a particle fluid step: density to multipliers, multipliers to
 * position corrections, then positions to velocities with viscosity, cohesion and contacts. The
 * sweeps read x_ and v_, which are in grid order, while positions_ and velocities_ are in solver
 * order and reached through order_. densityPass leaves its result in dLambda_, and correctionPass
 * or finalPass must use it before the particles move again. Until velocityPass or finalPass
 * overwrites positions_, it holds where each particle started, which is what collisions and
 * velocities are measured from. finalPass does the work of a last correctionPass and a
 * velocityPass in a single sweep.
 */
#include "platform/fluid/FluidSolver.h"

#include "platform/fluid/FluidSimd.h"
#include "platform/fluid/FluidSolverDetail.h"
#include "platform/fluid/FluidThreadPool.h"

#include <algorithm>
#include <cmath>

// Each cell sweeps the particles of its neighbour runs straight from the sorted arrays, two of
// its own particles at a time so that every candidate load serves both. The last vector of a
// run is masked; the arrays carry one vector of far-away padding past the last particle. Sums
// run in an order fixed by the cell's runs alone, never by the thread that computes them.

namespace vx {

namespace {

using namespace fluid_simd;

// The lane numbers of one vector, which inRun compares with the candidates left in a run; there
// must be one entry for each lane.
const I Iota = {0, 1, 2, 3, 4, 5, 6, 7};

// Particles the final pass takes at a time: its state for two would not fit the registers.
constexpr int FinalPairs = 2;
// Candidates of a pair the final pass packs on the stack; denser neighbourhoods go unpacked.
constexpr int FinalPacked = 256;

// How many particles ahead the passes fetch the per-particle state they reach by solver index.
constexpr int PrefetchAhead = 4;

// Lanes of the vector at j that lie before the end of the run.
inline I inRun(int j, int end) {
    // With j = 8 and end = 11 the difference is 3, so lanes 0, 1 and 2 are on and the rest are
    // off. Once eight or more candidates remain, the whole vector is on, so the same loop body
    // serves full and partial vectors.
    return Iota < (end - j);
}

// Calls one(k) with P = 2 for pairs of the cell's particles, then P = 1 for an odd one left;
// with Pairs = 1, P = 1 throughout (for loops whose state would not fit the registers twice).
template <int Pairs = 2, class Fn> inline void forCellParticles(int begin, int end, Fn&& one) {
    // For begin = 10 and end = 15 the calls are one<2>(10), one<2>(12) and one<1>(14). An empty
    // cell makes no call. The callback must handle particles k to k + P - 1 itself, as the loop
    // passes only the first index.
    int k = begin;
    if constexpr (Pairs == 2)
        for (; k + 1 < end; k += 2)
            one.template operator()<2>(k);
    for (; k < end; ++k)
        one.template operator()<1>(k);
}

} // namespace

// Sums the density and its gradient around each particle and turns the excess over a ratio of 1
// into a multiplier change in dLambda_. With measure set, dLambda_ receives the plain density
// ratio instead and the carried multipliers stay untouched. With keepRatio set, the ratio also
// goes into the w of positions_, replacing the wall's share that was read from there, so that
// share is available only until then.
template <int D> void FluidSolver::densityPass(bool measure, bool keepRatio) {
    const float* __restrict px = x_[0].data();
    const float* __restrict py = x_[1].data();
    // In 2D pz just aliases px so that it points at something valid; each use of it sits behind a
    // D == 3 test. The later passes do the same with pz and pw.
    const float* __restrict pz = D == 3 ? x_[2].data() : px;
    // No carried multipliers in a single pass without a warm start: they start at 0.
    float* __restrict lam = lambda_.empty() ? nullptr : lambda_.data();
    // Indexed in grid order like x_. Each entry is written only by the job that owns the
    // particle's cell, so the chunks need no lock.
    float* __restrict dlam = dLambda_.data();
    const bool wall = useWall_;
    const float densityScale = poly_ * invRest_;
    const float gradScale = invRest_ * spiky_;
    // The constant factor of the gradient is left out of the sums and applied once, squared, in
    // the denominator.
    const float gradScale2 = gradScale * gradScale;
    // For a particle with no neighbour in reach the gradient sums are zero, and this is all that
    // remains of the denominator it divides by.
    const float eps = epsilon_;
    // Under-relaxed: neighbouring constraints move the same particles, and full Jacobi steps
    // overshoot and ring.
    const float omega = 0.5f;
    const int runs = grid_.runsPerCell();
    // tiny has two jobs: r2 > tiny tells a real neighbour from the particle itself, and r2 + tiny
    // keeps the reciprocal square root finite when the distance is zero.
    const F vh = splat(h_), vh2 = splat(h2_), tiny = splat(1e-20f);
    const int lastParticle = n_ - 1;
    const bool fetch = pool_->threadCount() > 1;
    // Rough: the gradient sums take the reciprocal square root's estimate alone. Only the grid
    // solve's pass, which keeps the ratio; the iterated passes stay as they were.
    auto cells = [&]<bool Rough, bool Fetch>(int chunk) {
        grid_.forEachCell(chunk, [&](int c, const int32_t* run) {
            forCellParticles(grid_.cellBegin(c), grid_.cellEnd(c), [&]<int P>(int k) {
                // A particle's start, by solver index, is read and written after its sums:
                // fetched a few particles ahead (on one thread the fetch only costs).
                if constexpr (Fetch)
                    __builtin_prefetch(
                        &positions_[order_[std::min(k + PrefetchAhead, lastParticle)]], 1);
                F hx[P], hy[P], hz[P], sw[P], gx[P], gy[P], gz[P], g2[P];
                for (int p = 0; p < P; ++p) {
                    hx[p] = splat(px[k + p]);
                    hy[p] = splat(py[k + p]);
                    hz[p] = splat(D == 3 ? pz[k + p] : 0.0f);
                    sw[p] = gx[p] = gy[p] = gz[p] = g2[p] = F{};
                }
                for (int r = 0; r < runs; ++r) {
                    // run holds pairs of begin and end indices into the sorted arrays, the end
                    // excluded. The particle's own cell is among the candidates, so the particle
                    // meets itself in the sweep.
                    const int e = run[2 * r + 1];
                    for (int j = run[2 * r]; j < e; j += Lanes) {
                        const I valid = inRun(j, e);
                        const F ox = load(px + j), oy = load(py + j);
                        const F oz = D == 3 ? load(pz + j) : F{};
                        for (int p = 0; p < P; ++p) {
                            F dx = hx[p] - ox, dy = hy[p] - oy;
                            F dz = D == 3 ? hz[p] - oz : F{};
                            F r2 = dx * dx + dy * dy;
                            if constexpr (D == 3) r2 += dz * dz;
                            // This mask keeps the particle itself, at r2 = 0, because its own
                            // kernel value counts towards its density. The gradient uses the
                            // stricter mask below, since a zero offset has no direction.
                            I in = (r2 < vh2) & valid;
                            I apart = in & (r2 > tiny);
                            F t = vh2 - r2;
                            F r2t = r2 + tiny;
                            F inv = Rough ? rsqrtEstimate(r2t) : fluid_simd::rsqrt(r2t);
                            F q = vh - r2t * inv;
                            // q is h - r and inv is 1 / r, so gs * dx is the unit offset times (h
                            // - r)^2. With h = 1 and r = 0.5, the density sum gains 0.75^3 =
                            // 0.421875, gs is 0.25 * 2 = 0.5, the gradient has length 0.25 and g2
                            // gains 0.0625. Lanes beyond h would give wrong non-zero terms, as q
                            // is squared, so the mask is essential.
                            F gs = keep(apart, q * q * inv);
                            sw[p] += keep(in, t * t * t);
                            gx[p] += gs * dx;
                            gy[p] += gs * dy;
                            if constexpr (D == 3) gz[p] += gs * dz;
                            g2[p] += gs * gs * r2;
                        }
                    }
                }
                for (int p = 0; p < P; ++p) {
                    Vector4& start = positions_[order_[k + p]];
                    // A ratio of 1 means rest density. The wall's share comes from the w of the
                    // start position and has to be read before keepRatio overwrites it on the next
                    // line.
                    const float ratio = densityScale * sum(sw[p]) + (wall ? start.w : 0.0f);
                    if (keepRatio) start.w = ratio;
                    if (measure) {
                        dlam[k + p] = ratio;
                        continue;
                    }
                    const float sgx = sum(gx[p]), sgy = sum(gy[p]);
                    const float sgz = D == 3 ? sum(gz[p]) : 0.0f;
                    // The squared length of the summed gradient is the particle's own part, and g2
                    // adds the part of each neighbour that moves in response.
                    const float denom =
                        gradScale2 * (sgx * sgx + sgy * sgy + sgz * sgz + sum(g2[p])) + eps;
                    const float carried = lam ? lam[k + p] : 0.0f;
                    // The total multiplier is capped at 0, so the constraint can push particles
                    // apart but never pull them together. With carried = -0.2, ratio = 1.1 and
                    // denom = 0.5, l becomes -0.3 and the change is -0.1. With ratio = 0.5 the sum
                    // would be 0.3, so l becomes 0 and the change is +0.2, which takes back
                    // exactly what was carried. Capping the change instead of the total would make
                    // that release impossible.
                    const float l = std::min(carried - omega * (ratio - 1.0f) / denom, 0.0f);
                    dlam[k + p] = l - carried;
                    if (lam) lam[k + p] = l;
                }
            });
        });
    };
    pool_->run(grid_.chunkCount(), [&](int chunk) {
        // The two runtime flags become template arguments once per chunk, so the inner loops hold
        // no branch on them. keepRatio alone selects the rough square root.
        if (keepRatio && fetch)
            cells.template operator()<true, true>(chunk);
        else if (keepRatio)
            cells.template operator()<true, false>(chunk);
        else if (fetch)
            cells.template operator()<false, true>(chunk);
        else
            cells.template operator()<false, false>(chunk);
    });
}

// Moves each particle by the pair terms built from dLambda_, then sweeps it against the colliders.
// All reads come from x_ and all writes go to xNext_, so the result does not depend on which chunk
// runs first. When last is set it also fills v_, which velocityPass then reads. dt must not be
// zero.
template <int D> void FluidSolver::correctionPass(bool last, float dt) {
    const float* __restrict px = x_[0].data();
    const float* __restrict py = x_[1].data();
    const float* __restrict pz = D == 3 ? x_[2].data() : px;
    const float* __restrict coef = dLambda_.data();
    float* __restrict n0 = xNext_[0].data();
    float* __restrict n1 = xNext_[1].data();
    float* __restrict n2 = D == 3 ? xNext_[2].data() : nullptr;
    float* __restrict v0 = v_[0].data();
    float* __restrict v1 = v_[1].data();
    float* __restrict v2 = D == 3 ? v_[2].data() : nullptr;
    const float gradScale = invRest_ * spiky_;
    const float corrK = -settings_.artificialPressure * lambdaScale_;
    // prepareChunkColliders widens each chunk's bounds by half a spacing for each pass, counting
    // on this cap. If the cap grew without that margin, a particle could reach a collider missing
    // from its chunk's list and pass through it.
    const float maxStep = 0.5f * settings_.spacing;
    const float invDt = 1.0f / dt;
    const int runs = grid_.runsPerCell();
    const F vh = splat(h_), vh2 = splat(h2_), tiny = splat(1e-20f);
    const F vInvWq = splat(invWq_), vCorr = splat(corrK);
    const float minDist = 0.6f * settings_.spacing;
    // Each close pair is pushed from both ends, so 0.25 a side closes half the gap per
    // iteration. Closing all of it overshoots as soon as a particle has several close
    // neighbours, and the overshoot turns into velocity: a resting column never settled.
    const float pushK = 0.25f;
    const F vMin = splat(minDist), vMin2 = splat(minDist * minDist);
    // In units of the accumulated sum: the pair term is divided back by -gradScale below.
    const F vPush = splat(pushK / gradScale);
    pool_->run(grid_.chunkCount(), [&](int chunk) {
        grid_.forEachCell(chunk, [&](int c, const int32_t* run) {
            forCellParticles(grid_.cellBegin(c), grid_.cellEnd(c), [&]<int P>(int k) {
                F hx[P], hy[P], hz[P], ci[P], sx[P], sy[P], sz[P];
                for (int p = 0; p < P; ++p) {
                    hx[p] = splat(px[k + p]);
                    hy[p] = splat(py[k + p]);
                    hz[p] = splat(D == 3 ? pz[k + p] : 0.0f);
                    ci[p] = splat(coef[k + p]);
                    sx[p] = sy[p] = sz[p] = F{};
                }
                for (int r = 0; r < runs; ++r) {
                    const int e = run[2 * r + 1];
                    for (int j = run[2 * r]; j < e; j += Lanes) {
                        const I valid = inRun(j, e);
                        const F ox = load(px + j), oy = load(py + j);
                        const F oz = D == 3 ? load(pz + j) : F{};
                        const F oc = load(coef + j);
                        for (int p = 0; p < P; ++p) {
                            F dx = hx[p] - ox, dy = hy[p] - oy;
                            F dz = D == 3 ? hz[p] - oz : F{};
                            F r2 = dx * dx + dy * dy;
                            if constexpr (D == 3) r2 += dz * dz;
                            I apart = valid & (r2 > tiny);
                            I in = apart & (r2 < vh2);
                            F t = vh2 - r2;
                            F w = t * t * t * vInvWq;
                            F w2 = w * w;
                            F r2t = r2 + tiny;
                            F inv = fluid_simd::rsqrt(r2t);
                            F q = vh - r2t * inv;
                            // The sum ci + oc is the same seen from either particle while the
                            // offset changes sign, so a pair's two moves are equal and opposite,
                            // rounding aside, until a length cap or a collider alters one of them.
                            // w2 * w2 is the fourth power of the kernel relative to its reference
                            // value, so the extra term fades quickly with distance.
                            F s = keep(in, (ci[p] + oc + vCorr * w2 * w2) * (q * q * inv));
                            // Pairs closer than the minimum distance are pushed apart
                            // directly: the density constraint alone lets particles pile
                            // onto one point.
                            I close = apart & (r2 < vMin2);
                            // With minDist = 0.6 and r = 0.4, the push is 0.25 * (0.6 / 0.4 - 1) =
                            // 0.125 of the offset, which moves this particle by 0.05. Its partner
                            // does the same, so 0.1 of the 0.2 gap closes in one pass.
                            s -= keep(close, vPush * (vMin * inv - 1.0f));
                            sx[p] += s * dx;
                            sy[p] += s * dy;
                            if constexpr (D == 3) sz[p] += s * dz;
                        }
                    }
                }
                for (int p = 0; p < P; ++p) {
                    const int kp = k + p;
                    const float xi = px[kp], yi = py[kp], zi = D == 3 ? pz[kp] : 0.0f;
                    Vector3 delta{-gradScale * sum(sx[p]), -gradScale * sum(sy[p]),
                                  D == 3 ? -gradScale * sum(sz[p]) : 0.0f};
                    float len2 = delta.sqrMagnitude();
                    // Scaling the whole vector limits the length but keeps the direction; clamping
                    // each axis would bend the move.
                    if (len2 > maxStep * maxStep) delta = delta * (maxStep / std::sqrt(len2));
                    const Vector4& old = positions_[order_[kp]];
                    Vector3 a{old.x, old.y, D == 3 ? old.z : 0.0f};
                    Vector3 pos{xi + delta.x, yi + delta.y, D == 3 ? zi + delta.z : 0.0f};
                    // The sweep starts from where the particle began the step, not from its place
                    // before this pass, so the whole path is tested again each time. The chunk
                    // index selects the collider list and free box, which were built for the
                    // particles of that chunk.
                    collide(chunk, a, pos, dt);
                    n0[kp] = pos.x;
                    n1[kp] = pos.y;
                    if constexpr (D == 3) n2[kp] = pos.z;
                    // Velocity is the whole displacement since the start, after collisions, so a
                    // particle stopped by a wall also loses the speed that led into it. Earlier
                    // passes skip this because later ones still move the particle.
                    if (last) {
                        v0[kp] = (pos.x - a.x) * invDt;
                        v1[kp] = (pos.y - a.y) * invDt;
                        if constexpr (D == 3) v2[kp] = (pos.z - a.z) * invDt;
                    }
                }
            });
        });
    });
    // Swapped only after the run over the chunks, as other cells read the old x_ until then. The
    // former xNext_ arrays are now the ones loaded past the last particle, so they need the same
    // padding as x_.
    for (int d = 0; d < D; ++d)
        std::swap(x_[d], xNext_[d]);
}

// Adds viscosity, cohesion, damping, a speed limit and contact bounce to the velocities left in
// v_, then writes position and velocity back in solver order. v_ itself is never changed, so each
// particle sees its neighbours' velocities from before this pass. Contacts are recorded only when
// last is set.
template <int D> void FluidSolver::velocityPass(float dt, bool last) {
    const float* __restrict px = x_[0].data();
    const float* __restrict py = x_[1].data();
    const float* __restrict pz = D == 3 ? x_[2].data() : px;
    const float* __restrict pu = v_[0].data();
    const float* __restrict pv = v_[1].data();
    const float* __restrict pw = D == 3 ? v_[2].data() : pu;
    const float visc = settings_.viscosity * poly_ * invRest_;
    const float coh = settings_.cohesion * invNeighbours_ * dt;
    // Held at 0 so that strong damping stops a particle instead of reversing it: damping 2 with dt
    // 0.01 keeps 0.98 of the velocity, while damping 200 would give -1 without the limit.
    const float retain = std::max(0.0f, 1.0f - settings_.damping * dt);
    // Without a positive maxSpeed the limit is the speed that covers one particle spacing in dt.
    const float vmax = settings_.maxSpeed > 0 ? settings_.maxSpeed : settings_.spacing / dt;
    const int runs = grid_.runsPerCell();
    const bool warm = warm_ > 0;
    const float densityScale = poly_ * invRest_;
    // The kernel at zero distance, h^6. The loop below masks out the particle itself, so its own
    // share of the density is added back from here.
    const float self = h2_ * h2_ * h2_;
    const bool wall = useWall_;
    const F vh2 = splat(h2_), tiny = splat(1e-20f), vInvH = splat(1.0f / h_);
    // One list per chunk lets the jobs append contacts without a lock. Each job clears its own
    // list first, even if no contact follows, or those of an earlier step would be merged again.
    if (last) chunkContacts_.resize(grid_.chunkCount());
    pool_->run(grid_.chunkCount(), [&](int chunk) {
        if (last) chunkContacts_[chunk].clear();
        grid_.forEachCell(chunk, [&](int c, const int32_t* run) {
            forCellParticles(grid_.cellBegin(c), grid_.cellEnd(c), [&]<int P>(int k) {
                F hx[P], hy[P], hz[P], hu[P], hv[P], hw[P];
                F ax[P], ay[P], az[P], gx[P], gy[P], gz[P], sw[P];
                for (int p = 0; p < P; ++p) {
                    hx[p] = splat(px[k + p]);
                    hy[p] = splat(py[k + p]);
                    hz[p] = splat(D == 3 ? pz[k + p] : 0.0f);
                    hu[p] = splat(pu[k + p]);
                    hv[p] = splat(pv[k + p]);
                    hw[p] = splat(D == 3 ? pw[k + p] : 0.0f);
                    ax[p] = ay[p] = az[p] = gx[p] = gy[p] = gz[p] = sw[p] = F{};
                }
                for (int r = 0; r < runs; ++r) {
                    const int e = run[2 * r + 1];
                    for (int j = run[2 * r]; j < e; j += Lanes) {
                        const I valid = inRun(j, e);
                        const F ox = load(px + j), oy = load(py + j);
                        const F oz = D == 3 ? load(pz + j) : F{};
                        const F ou = load(pu + j), ov = load(pv + j);
                        const F ow = D == 3 ? load(pw + j) : F{};
                        for (int p = 0; p < P; ++p) {
                            F dx = hx[p] - ox, dy = hy[p] - oy;
                            F dz = D == 3 ? hz[p] - oz : F{};
                            F r2 = dx * dx + dy * dy;
                            if constexpr (D == 3) r2 += dz * dz;
                            I in = valid & (r2 < vh2) & (r2 > tiny);
                            F t = vh2 - r2;
                            F w = keep(in, t * t * t);
                            sw[p] += w;
                            ax[p] += w * (ou - hu[p]);
                            ay[p] += w * (ov - hv[p]);
                            if constexpr (D == 3) az[p] += w * (ow - hw[p]);
                            F r2t = r2 + tiny;
                            F inv = fluid_simd::rsqrt(r2t);
                            F qn = r2t * inv * vInvH;
                            F m = 1.0f - qn;
                            F shape = m * m * m * qn * qn * qn;
                            I outer = qn > 0.5f;
                            // The two branches meet at qn = 0.5, where shape is 1/64 and both give
                            // 1. At qn = 0.25 the inner one gives 128 * 0.1875^3 - 1 = -0.15625.
                            // As the sum is later subtracted, positive values draw the particle
                            // towards its neighbour and negative ones push it away.
                            F spline =
                                keep(outer, 64.0f * shape) + keep(~outer, 128.0f * shape - 1.0f);
                            F f = keep(in, spline * inv);
                            gx[p] += f * dx;
                            gy[p] += f * dy;
                            if constexpr (D == 3) gz[p] += f * dz;
                        }
                    }
                }
                for (int p = 0; p < P; ++p) {
                    const int kp = k + p;
                    const float ui = pu[kp], wi = pv[kp], si = D == 3 ? pw[kp] : 0.0f;
                    Vector3 v{ui + visc * sum(ax[p]) - coh * sum(gx[p]),
                              wi + visc * sum(ay[p]) - coh * sum(gy[p]),
                              D == 3 ? si + visc * sum(az[p]) - coh * sum(gz[p]) : 0.0f};
                    // Damping and the speed limit come before the contacts, so a bounce is worked
                    // out from the limited velocity and is the last change made to it.
                    v = v * retain;
                    float s2 = v.sqrMagnitude();
                    if (s2 > vmax * vmax) v = v * (vmax / std::sqrt(s2));
                    const int i = order_[kp];
                    // Still the velocity from before this step, which the bounce needs to know how
                    // fast the particle came in. It must be read before velocities_[i] is
                    // overwritten below.
                    const Vector4& u = velocities_[i];
                    Vector3 x{px[kp], py[kp], D == 3 ? pz[kp] : 0.0f};
                    gatherContacts(chunk, kp, x, v, Vector3(u.x, u.y, u.z), dt, last);
                    // The density ratio it ends with: the next grid solve's starting point.
                    const float ratio =
                        densityScale * (sum(sw[p]) + self) + (wall ? positions_[i].w : 0.0f);
                    positions_[i] = Vector4(x, ratio);
                    // The fourth component carries the multiplier over to a warm start. lambda_
                    // may be empty when there is none, so it is indexed only if warm is set.
                    velocities_[i] = Vector4(v, warm ? lambda_[kp] : 0.0f);
                }
            });
        });
    });
    // Joining the lists in chunk order makes the order of contacts independent of thread timing.
    // They are appended, so whatever contacts_ already holds stays.
    if (last)
        for (const auto& list : chunkContacts_)
            contacts_.insert(contacts_.end(), list.begin(), list.end());
}

// Takes the correction and the velocity terms from one set of neighbour distances. Viscosity and
// cohesion therefore use the positions before this correction, and v_ must already hold velocities
// on entry, as this pass only reads it. The results go straight to positions_ and velocities_; x_
// keeps the uncorrected positions and nothing is swapped.
template <int D> void FluidSolver::finalPass(float dt, bool last) {
    const float* __restrict px = x_[0].data();
    const float* __restrict py = x_[1].data();
    const float* __restrict pz = D == 3 ? x_[2].data() : px;
    const float* __restrict pu = v_[0].data();
    const float* __restrict pv = v_[1].data();
    const float* __restrict pw = D == 3 ? v_[2].data() : pu;
    const float* __restrict coef = dLambda_.data();
    const float gradScale = invRest_ * spiky_;
    const float corrK = -settings_.artificialPressure * lambdaScale_;
    // The same cap as in correctionPass, and the chunk collider margin relies on it here too.
    const float maxStep = 0.5f * settings_.spacing;
    const float invDt = 1.0f / dt;
    const float visc = settings_.viscosity * poly_ * invRest_;
    const float coh = settings_.cohesion * invNeighbours_ * dt;
    const float retain = std::max(0.0f, 1.0f - settings_.damping * dt);
    const float vmax = settings_.maxSpeed > 0 ? settings_.maxSpeed : settings_.spacing / dt;
    const bool warm = warm_ > 0;
    const int runs = grid_.runsPerCell();
    const F vh = splat(h_), vh2 = splat(h2_), tiny = splat(1e-20f);
    const F vInvWq = splat(invWq_), vCorr = splat(corrK);
    // The cohesion spline in r / h = u: 64 (u (1 - u))^3 outside u = 1/2, twice that less one
    // inside; with b = 4 u (1 - u) that is b^3, or b^3 + (b^3 - 1).
    const F vInvH = splat(1.0f / h_), vInvH4 = splat(4.0f / h_), vHalfH = splat(0.5f * h_);
    const float minDist = 0.6f * settings_.spacing;
    const float push = 0.25f / gradScale;
    const F vMin2 = splat(minDist * minDist);
    // The push of correctionPass multiplied out: push * (minDist / r - 1) becomes push * minDist /
    // r - push, which saves a multiplication for each candidate vector.
    const F vPush = splat(push), vPushMin = splat(push * minDist);
    const int lastParticle = n_ - 1;
    const bool fetch = pool_->threadCount() > 1;
    if (last) chunkContacts_.resize(grid_.chunkCount());
    // On one thread the fetches only cost.
    auto chunkJob = [&]<bool Fetch>(int chunk) {
        if (last) chunkContacts_[chunk].clear();
        grid_.forEachCell(chunk, [&](int c, const int32_t* run) {
            forCellParticles<FinalPairs>(grid_.cellBegin(c), grid_.cellEnd(c), [&]<int P>(int k) {
                // Its start and velocity, by solver index, are written after its sums.
                if constexpr (Fetch) {
                    const int ahead = order_[std::min(k + PrefetchAhead, lastParticle)];
                    __builtin_prefetch(&positions_[ahead], 1);
                    __builtin_prefetch(&velocities_[ahead], 1);
                }
                F hx[P], hy[P], hz[P], hu[P], hv[P], hw[P], ci[P];
                F sx[P], sy[P], sz[P], ax[P], ay[P], az[P], gx[P], gy[P], gz[P];
                for (int p = 0; p < P; ++p) {
                    hx[p] = splat(px[k + p]);
                    hy[p] = splat(py[k + p]);
                    hz[p] = splat(D == 3 ? pz[k + p] : 0.0f);
                    hu[p] = splat(pu[k + p]);
                    hv[p] = splat(pv[k + p]);
                    hw[p] = splat(D == 3 ? pw[k + p] : 0.0f);
                    ci[p] = splat(coef[k + p]);
                    sx[p] = sy[p] = sz[p] = ax[p] = ay[p] = az[p] = gx[p] = gy[p] = gz[p] = F{};
                }
                // One candidate vector's terms; valid masks the lanes that hold candidates.
                auto terms = [&](F ox, F oy, F oz, F ou, F ov, F ow, F oc, I valid)
                    __attribute__((always_inline)) {
                    for (int p = 0; p < P; ++p) {
                        F dx = hx[p] - ox, dy = hy[p] - oy;
                        F dz = D == 3 ? hz[p] - oz : F{};
                        F r2 = dx * dx + dy * dy;
                        if constexpr (D == 3) r2 += dz * dz;
                        I apart = valid & (r2 > tiny);
                        I in = apart & (r2 < vh2);
                        F t = vh2 - r2;
                        F t3 = t * t * t;
                        F w = t3 * vInvWq;
                        F w2 = w * w;
                        F r2t = r2 + tiny;
                        F inv = fluid_simd::rsqrt(r2t);
                        F rr = r2t * inv;
                        F q = vh - rr;
                        // Pairs within the minimum distance lie within the kernel too.
                        I close = r2 < vMin2;
                        F s = (ci[p] + oc + vCorr * w2 * w2) * (q * q * inv) -
                              keep(close, vPushMin * inv - vPush);
                        // This also removes the particle itself and the lanes past the end. For
                        // the particle itself inv is enormous, so the push term would swamp the
                        // sum if it got through.
                        s = keep(in, s);
                        sx[p] += s * dx;
                        sy[p] += s * dy;
                        if constexpr (D == 3) sz[p] += s * dz;
                        F wv = keep(in, t3);
                        ax[p] += wv * (ou - hu[p]);
                        ay[p] += wv * (ov - hv[p]);
                        if constexpr (D == 3) az[p] += wv * (ow - hw[p]);
                        F b = (rr * vInvH4) * (1.0f - rr * vInvH);
                        F b3 = b * b * b;
                        // At r = h / 4, b is 0.75 and b3 is 0.421875, so the result is 0.421875 +
                        // (0.421875 - 1) = -0.15625, the value velocityPass gets from its own
                        // form.
                        F spline = b3 + keep(rr < vHalfH, b3 - 1.0f);
                        F f = keep(in, spline * inv);
                        gx[p] += f * dx;
                        gy[p] += f * dy;
                        if constexpr (D == 3) gz[p] += f * dz;
                    }
                };
                auto packedTerms = [&](auto& terms) __attribute__((always_inline)) {
                    // Most candidates lie beyond the kernel of both particles: pack those within
                    // reach of either to the front first, so the costly terms run on fewer, fuller
                    // vectors. The packed order is the runs' order, so the sums stay fixed.
                    alignas(32) float bx[FinalPacked + Lanes], by[FinalPacked + Lanes],
                        bz[D == 3 ? FinalPacked + Lanes : 1], bu[FinalPacked + Lanes],
                        bv[FinalPacked + Lanes], bw[D == 3 ? FinalPacked + Lanes : 1],
                        bc[FinalPacked + Lanes];
                    int count = 0;
                    for (int r = 0; r < runs; ++r) {
                        const int e = run[2 * r + 1];
                        for (int j = run[2 * r]; j < e; j += Lanes) {
                            const F ox = load(px + j), oy = load(py + j);
                            const F oz = D == 3 ? load(pz + j) : F{};
                            // Collects lanes near either particle of the pair. A candidate near
                            // only one of them is packed as well, and terms masks it out again for
                            // the other.
                            I near = I{};
                            for (int p = 0; p < P; ++p) {
                                F dx = hx[p] - ox, dy = hy[p] - oy;
                                F r2 = dx * dx + dy * dy;
                                if constexpr (D == 3) {
                                    F dz = hz[p] - oz;
                                    r2 += dz * dz;
                                }
                                near |= r2 < vh2;
                            }
                            const unsigned set = bits(near & inRun(j, e));
                            const I pick = packIndices(set);
                            // Each store writes a full vector but count grows only by the lanes
                            // kept. If lanes 0, 2 and 5 are near, count rises by 3 and the next
                            // store overwrites the five left over. This is why the buffers have
                            // one vector of room beyond FinalPacked.
                            store(bx + count, permute(ox, pick));
                            store(by + count, permute(oy, pick));
                            if constexpr (D == 3) {
                                store(bz + count, permute(oz, pick));
                                store(bw + count, permute(load(pw + j), pick));
                            }
                            store(bu + count, permute(load(pu + j), pick));
                            store(bv + count, permute(load(pv + j), pick));
                            store(bc + count, permute(load(coef + j), pick));
                            count += __builtin_popcount(set);
                        }
                    }
                    // The lanes of the last vector past the packed ones must hold finite values.
                    for (float* b : {bx, by, bu, bv, bc})
                        store(b + count, F{});
                    if constexpr (D == 3) {
                        store(bz + count, F{});
                        store(bw + count, F{});
                    }
                    for (int j = 0; j < count; j += Lanes)
                        terms(load(bx + j), load(by + j), D == 3 ? load(bz + j) : F{}, load(bu + j),
                              load(bv + j), D == 3 ? load(bw + j) : F{}, load(bc + j),
                              inRun(j, count));
                };
                // The number of candidates before any distance test, and so an upper limit on what
                // packing can store. Checking it first is what keeps the stack buffers from
                // overflowing: 9 runs of 30 give 270, above 256, and take the unpacked path.
                int total = 0;
                for (int r = 0; r < runs; ++r)
                    total += run[2 * r + 1] - run[2 * r];
                if (total > FinalPacked) {
                    for (int r = 0; r < runs; ++r) {
                        const int e = run[2 * r + 1];
                        for (int j = run[2 * r]; j < e; j += Lanes)
                            terms(load(px + j), load(py + j), D == 3 ? load(pz + j) : F{},
                                  load(pu + j), load(pv + j), D == 3 ? load(pw + j) : F{},
                                  load(coef + j), inRun(j, e));
                    }
                } else {
                    packedTerms(terms);
                }
                for (int p = 0; p < P; ++p) {
                    const int kp = k + p;
                    Vector3 delta{-gradScale * sum(sx[p]), -gradScale * sum(sy[p]),
                                  D == 3 ? -gradScale * sum(sz[p]) : 0.0f};
                    const float len2 = delta.sqrMagnitude();
                    if (len2 > maxStep * maxStep) delta = delta * (maxStep / std::sqrt(len2));
                    const int i = order_[kp];
                    Vector4& start = positions_[i];
                    // Copied out because start refers to the entry that is overwritten at the end
                    // of this loop, while the sweep and the velocity both need the old position.
                    const Vector3 a{start.x, start.y, D == 3 ? start.z : 0.0f};
                    Vector3 x{px[kp] + delta.x, py[kp] + delta.y, D == 3 ? pz[kp] + delta.z : 0.0f};
                    collide(chunk, a, x, dt);
                    // Viscosity and cohesion change only the velocity, not x, so they first move
                    // the particle in a later step.
                    Vector3 v{(x.x - a.x) * invDt + visc * sum(ax[p]) - coh * sum(gx[p]),
                              (x.y - a.y) * invDt + visc * sum(ay[p]) - coh * sum(gy[p]),
                              D == 3 ? (x.z - a.z) * invDt + visc * sum(az[p]) - coh * sum(gz[p])
                                     : 0.0f};
                    v = v * retain;
                    const float s2 = v.sqrMagnitude();
                    if (s2 > vmax * vmax) v = v * (vmax / std::sqrt(s2));
                    // Most particles lie in the chunk's free box, far from any collider.
                    if (!inFreeBox(chunk, x)) {
                        const Vector4& u = velocities_[i];
                        gatherContacts(chunk, kp, x, v, Vector3(u.x, u.y, u.z), dt, last);
                    }
                    // The fourth component keeps the density ratio the density pass left.
                    start = Vector4(x, start.w);
                    velocities_[i] = Vector4(v, warm ? lambda_[kp] : 0.0f);
                }
            });
        });
    };
    pool_->run(grid_.chunkCount(), [&](int chunk) {
        if (fetch)
            chunkJob.template operator()<true>(chunk);
        else
            chunkJob.template operator()<false>(chunk);
    });
    // Merged by chunk index as in velocityPass, so both routes give contacts in the same kind of
    // fixed order.
    if (last)
        for (const auto& list : chunkContacts_)
            contacts_.insert(contacts_.end(), list.begin(), list.end());
}

// The template bodies are visible only in this source file, so callers elsewhere can link only to
// the versions listed here: two and three dimensions.
template void FluidSolver::densityPass<2>(bool, bool);
template void FluidSolver::densityPass<3>(bool, bool);
template void FluidSolver::correctionPass<2>(bool, float);
template void FluidSolver::correctionPass<3>(bool, float);
template void FluidSolver::velocityPass<2>(float, bool);
template void FluidSolver::velocityPass<3>(float, bool);
template void FluidSolver::finalPass<2>(float, bool);
template void FluidSolver::finalPass<3>(float, bool);

} // namespace vx
