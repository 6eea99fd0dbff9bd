#include "platform/fluid/FluidSolver.h"

#include "platform/fluid/FluidSimd.h"
#include "platform/fluid/FluidSolverDetail.h"
#include "platform/fluid/FluidThreadPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Each cell copies the particles of its neighbour runs into one padded scratch block that all
// its particles then sweep with full-width vector loops. The sums run in an order fixed by the
// cell's runs alone, never by the thread that computes them.

namespace vx {

namespace {

using namespace fluid_simd;
// Padding entries sit this far away, so no kernel sees them.
constexpr float Far = 1.0e18f;

struct Candidates {
    FluidBuffer<float> data;
    int stride = 0;
    const float* column(int f) const { return data.data() + static_cast<size_t>(f) * stride; }
};

// Copies `fields` columns of the cell's runs; the first `positional` columns are padded with
// far-away values, the rest with zeros. Returns the padded length.
int gather(Candidates& out, const int32_t* run, int runs, const float* const* src, int fields,
           int positional) {
    int total = 0;
    for (int r = 0; r < runs; ++r)
        total += run[2 * r + 1] - run[2 * r];
    int padded = (total + Lanes - 1) / Lanes * Lanes;
    if (padded == 0) padded = Lanes;
    size_t need = static_cast<size_t>(padded) * fields;
    if (out.data.size() < need) out.data.resize(need * 2);
    out.stride = padded;
    for (int f = 0; f < fields; ++f) {
        float* dst = out.data.data() + static_cast<size_t>(f) * padded;
        int m = 0;
        for (int r = 0; r < runs; ++r) {
            int b = run[2 * r], e = run[2 * r + 1];
            std::memcpy(dst + m, src[f] + b, sizeof(float) * (e - b));
            m += e - b;
        }
        float fill = f < positional ? Far : 0.0f;
        for (; m < padded; ++m)
            dst[m] = fill;
    }
    return padded;
}

thread_local Candidates t_candidates;

} // namespace

template <int D> void FluidSolver::densityPass(bool measure) {
    const float* src[3] = {x_[0].data(), x_[1].data(), D == 3 ? x_[2].data() : nullptr};
    float* __restrict lam = lambda_.data();
    float* __restrict dlam = dLambda_.data();
    const float h = h_, h2 = h2_;
    const float densityScale = poly_ * invRest_;
    const float gradScale = invRest_ * spiky_;
    const float gradScale2 = gradScale * gradScale;
    const float eps = epsilon_;
    // Under-relaxed: neighbouring constraints move the same particles, and full Jacobi steps
    // overshoot and ring.
    const float omega = 0.5f;
    const int runs = grid_.runsPerCell();
    const F vh = splat(h), vh2 = splat(h2), tiny = splat(1e-20f);
    pool_->run(grid_.chunkCount(), [&](int chunk) {
        Candidates& cand = t_candidates;
        for (int c = grid_.chunkCellBegin(chunk); c < grid_.chunkCellEnd(chunk); ++c) {
            const int count = gather(cand, grid_.runs(c), runs, src, D, D);
            const float* __restrict cx = cand.column(0);
            const float* __restrict cy = cand.column(1);
            const float* __restrict cz = D == 3 ? cand.column(2) : cand.column(1);
            for (int k = grid_.cellBegin(c); k < grid_.cellEnd(c); ++k) {
                const float xi = src[0][k], yi = src[1][k], zi = D == 3 ? src[2][k] : 0.0f;
                const F hx = splat(xi), hy = splat(yi), hz = splat(zi);
                F sw{}, gx{}, gy{}, gz{}, g2{};
                for (int j = 0; j < count; j += Lanes) {
                    F dx = hx - load(cx + j), dy = hy - load(cy + j);
                    F dz = D == 3 ? hz - load(cz + j) : F{};
                    F r2 = dx * dx + dy * dy;
                    if constexpr (D == 3) r2 += dz * dz;
                    I in = r2 < vh2;
                    I apart = in & (r2 > tiny);
                    F t = vh2 - r2;
                    F rr = fluid_simd::sqrt(r2 + tiny);
                    F q = vh - rr;
                    F gs = keep(apart, q * q / rr);
                    sw += keep(in, t * t * t);
                    gx += gs * dx;
                    gy += gs * dy;
                    if constexpr (D == 3) gz += gs * dz;
                    g2 += gs * gs * r2;
                }
                const float sgx = sum(gx), sgy = sum(gy), sgz = D == 3 ? sum(gz) : 0.0f;
                float ratio = densityScale * sum(sw);
                if (measure) {
                    dlam[k] = ratio;
                    continue;
                }
                float denom = gradScale2 * (sgx * sgx + sgy * sgy + sgz * sgz + sum(g2)) + eps;
                float l = std::min(lam[k] - omega * (ratio - 1.0f) / denom, 0.0f);
                dlam[k] = l - lam[k];
                lam[k] = l;
            }
        }
    });
}

template <int D> void FluidSolver::correctionPass(bool last, float dt) {
    const float* coef = dLambda_.data();
    const float* src[4] = {x_[0].data(), x_[1].data(), D == 3 ? x_[2].data() : coef, coef};
    float* __restrict n0 = xNext_[0].data();
    float* __restrict n1 = xNext_[1].data();
    float* __restrict n2 = D == 3 ? xNext_[2].data() : nullptr;
    float* __restrict v0 = v_[0].data();
    float* __restrict v1 = v_[1].data();
    float* __restrict v2 = D == 3 ? v_[2].data() : nullptr;
    const float h = h_, h2 = h2_;
    const float gradScale = invRest_ * spiky_;
    const float corrK = -settings_.artificialPressure * lambdaScale_;
    const float invWq = invWq_;
    const float maxStep = 0.5f * settings_.spacing;
    const float invDt = 1.0f / dt;
    const int runs = grid_.runsPerCell();
    const F vh = splat(h), vh2 = splat(h2), tiny = splat(1e-20f);
    const F vInvWq = splat(invWq), vCorr = splat(corrK);
    const float minDist = 0.6f * settings_.spacing;
    const float pushK = 0.5f;
    const F vMin = splat(minDist), vMin2 = splat(minDist * minDist);
    // In units of the accumulated sum: the pair term is divided back by -gradScale below.
    const F vPush = splat(pushK / gradScale);
    pool_->run(grid_.chunkCount(), [&](int chunk) {
        Candidates& cand = t_candidates;
        for (int c = grid_.chunkCellBegin(chunk); c < grid_.chunkCellEnd(chunk); ++c) {
            const int count = gather(cand, grid_.runs(c), runs, src, D + 1, D);
            const float* __restrict cx = cand.column(0);
            const float* __restrict cy = cand.column(1);
            const float* __restrict cz = D == 3 ? cand.column(2) : cand.column(1);
            const float* __restrict cc = cand.column(D);
            for (int k = grid_.cellBegin(c); k < grid_.cellEnd(c); ++k) {
                const float xi = src[0][k], yi = src[1][k], zi = D == 3 ? src[2][k] : 0.0f;
                const float ci = coef[k];
                const F hx = splat(xi), hy = splat(yi), hz = splat(zi), vci = splat(ci);
                F sx{}, sy{}, sz{};
                for (int j = 0; j < count; j += Lanes) {
                    F dx = hx - load(cx + j), dy = hy - load(cy + j);
                    F dz = D == 3 ? hz - load(cz + j) : F{};
                    F r2 = dx * dx + dy * dy;
                    if constexpr (D == 3) r2 += dz * dz;
                    I in = (r2 < vh2) & (r2 > tiny);
                    F t = vh2 - r2;
                    F w = t * t * t * vInvWq;
                    F w2 = w * w;
                    F rr = fluid_simd::sqrt(r2 + tiny);
                    F q = vh - rr;
                    F s = keep(in, (vci + load(cc + j) + vCorr * w2 * w2) * (q * q / rr));
                    // Pairs closer than the minimum distance are pushed apart directly: the
                    // density constraint alone lets particles pile onto one point.
                    I close = (r2 < vMin2) & (r2 > tiny);
                    s -= keep(close, vPush * (vMin - rr) / rr);
                    sx += s * dx;
                    sy += s * dy;
                    if constexpr (D == 3) sz += s * dz;
                }
                Vector3 delta{-gradScale * sum(sx), -gradScale * sum(sy),
                              D == 3 ? -gradScale * sum(sz) : 0.0f};
                float len2 = delta.sqrMagnitude();
                if (len2 > maxStep * maxStep) delta = delta * (maxStep / std::sqrt(len2));
                const Vector4& old = positions_[order_[k]];
                Vector3 a{old.x, old.y, D == 3 ? old.z : 0.0f};
                Vector3 p{xi + delta.x, yi + delta.y, D == 3 ? zi + delta.z : 0.0f};
                collide(chunk, a, p, dt);
                n0[k] = p.x;
                n1[k] = p.y;
                if constexpr (D == 3) n2[k] = p.z;
                if (last) {
                    v0[k] = (p.x - a.x) * invDt;
                    v1[k] = (p.y - a.y) * invDt;
                    if constexpr (D == 3) v2[k] = (p.z - a.z) * invDt;
                }
            }
        }
    });
    for (int d = 0; d < D; ++d)
        std::swap(x_[d], xNext_[d]);
}

template <int D> void FluidSolver::velocityPass(float dt, bool last) {
    const float* src[6] = {x_[0].data(), x_[1].data(), D == 3 ? x_[2].data() : nullptr,
                           v_[0].data(), v_[1].data(), D == 3 ? v_[2].data() : nullptr};
    const float* srcPacked[6];
    int fields = 0;
    for (const float* s : src)
        if (s) srcPacked[fields++] = s;
    const float h2 = h2_, invH = 1.0f / h_;
    const float visc = settings_.viscosity * poly_ * invRest_;
    const float coh = settings_.cohesion * invNeighbours_ * dt;
    const float retain = std::max(0.0f, 1.0f - settings_.damping * dt);
    const float vmax = settings_.maxSpeed > 0 ? settings_.maxSpeed : settings_.spacing / dt;
    const int runs = grid_.runsPerCell();
    const F vh2 = splat(h2), tiny = splat(1e-20f), vInvH = splat(invH);
    if (last) chunkContacts_.resize(grid_.chunkCount());
    pool_->run(grid_.chunkCount(), [&](int chunk) {
        Candidates& cand = t_candidates;
        if (last) chunkContacts_[chunk].clear();
        for (int c = grid_.chunkCellBegin(chunk); c < grid_.chunkCellEnd(chunk); ++c) {
            const int count = gather(cand, grid_.runs(c), runs, srcPacked, fields, D);
            const float* __restrict cx = cand.column(0);
            const float* __restrict cy = cand.column(1);
            const float* __restrict cz = D == 3 ? cand.column(2) : cand.column(1);
            const float* __restrict cu = cand.column(D);
            const float* __restrict cv = cand.column(D + 1);
            const float* __restrict cw = D == 3 ? cand.column(D + 2) : cand.column(D + 1);
            for (int k = grid_.cellBegin(c); k < grid_.cellEnd(c); ++k) {
                const float xi = src[0][k], yi = src[1][k], zi = D == 3 ? src[2][k] : 0.0f;
                const float ui = src[3][k], wi = src[4][k], si = D == 3 ? src[5][k] : 0.0f;
                const F hx = splat(xi), hy = splat(yi), hz = splat(zi);
                const F hu = splat(ui), hv = splat(wi), hw = splat(si);
                F ax{}, ay{}, az{}, gx{}, gy{}, gz{};
                for (int j = 0; j < count; j += Lanes) {
                    F dx = hx - load(cx + j), dy = hy - load(cy + j);
                    F dz = D == 3 ? hz - load(cz + j) : F{};
                    F r2 = dx * dx + dy * dy;
                    if constexpr (D == 3) r2 += dz * dz;
                    I in = (r2 < vh2) & (r2 > tiny);
                    F t = vh2 - r2;
                    F w = keep(in, t * t * t);
                    ax += w * (load(cu + j) - hu);
                    ay += w * (load(cv + j) - hv);
                    if constexpr (D == 3) az += w * (load(cw + j) - hw);
                    F rr = fluid_simd::sqrt(r2 + tiny);
                    F qn = rr * vInvH;
                    F m = 1.0f - qn;
                    F shape = m * m * m * qn * qn * qn;
                    I outer = qn > 0.5f;
                    F spline = keep(outer, 64.0f * shape) + keep(~outer, 128.0f * shape - 1.0f);
                    F f = keep(in, spline / rr);
                    gx += f * dx;
                    gy += f * dy;
                    if constexpr (D == 3) gz += f * dz;
                }
                Vector3 v{ui + visc * sum(ax) - coh * sum(gx), wi + visc * sum(ay) - coh * sum(gy),
                          D == 3 ? si + visc * sum(az) - coh * sum(gz) : 0.0f};
                v = v * retain;
                float s2 = v.sqrMagnitude();
                if (s2 > vmax * vmax) v = v * (vmax / std::sqrt(s2));
                const int i = order_[k];
                const Vector4& u = velocities_[i];
                Vector3 x{xi, yi, zi};
                gatherContacts(chunk, k, x, v, Vector3(u.x, u.y, u.z), dt, last);
                positions_[i] = Vector4(x, 0);
                velocities_[i] = Vector4(v, 0);
            }
        }
    });
    if (last)
        for (const auto& list : chunkContacts_)
            contacts_.insert(contacts_.end(), list.begin(), list.end());
}

template void FluidSolver::densityPass<2>(bool);
template void FluidSolver::densityPass<3>(bool);
template void FluidSolver::correctionPass<2>(bool, float);
template void FluidSolver::correctionPass<3>(bool, float);
template void FluidSolver::velocityPass<2>(float, bool);
template void FluidSolver::velocityPass<3>(float, bool);

} // namespace vx
