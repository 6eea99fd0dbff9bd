#include "platform/fluid/FluidSolver.h"

#include "platform/fluid/FluidSimd.h"
#include "platform/fluid/FluidSolverDetail.h"
#include "platform/fluid/FluidThreadPool.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

// The grid pressure step. Its cells are the neighbour grid's (one kernel radius wide, keyed
// the same way), so a particle's cell number is its sort key. Two solves share the cells:
// one finds the displacement -grad p that stops the predicted flow from compressing any cell
// (the particles' velocities averaged onto the cell faces), and deep in the fluid from
// changing its volume at all; the other the one that gives back the volume the particles'
// compression at the start of the substep took (from their density ratios), and deep in the
// fluid closes what a cell lacks. No flow enters solid cells; p = 0 in air. Particles move by
// both fields, interpolated from the faces; only the first becomes speed.

namespace vx {

using namespace fluid_detail;

namespace {
// Largest residual left in any cell, as a share of its volume: for the flow, and for the
// compression already there (a position fix only, which the next substep refines).
constexpr float Tolerance = 2e-4f;
constexpr float DriftTolerance = 5e-4f;
constexpr int MaxIterations = 40;
constexpr int ClassifyBlock = 256;
// Fewest floats a task of a parallel clear zeroes.
constexpr size_t ClearFloats = 16384;
// How many particles ahead the cell sums fetch one by solver index (a short loop a particle:
// as far ahead as the grid build's scans).
constexpr int PrefetchAhead = 16;
// A cell counts as having room for inflow once the particles around it fill less than this
// share of it. Below one: a cell one particle short is noise, not a gap.
constexpr float FillTolerance = 0.9f;
// Least mean density ratio of a cell deep in the fluid (below, it holds a gap).
constexpr float DeepDensity = 0.9f;
} // namespace

bool FluidSolver::insideCollider(uint32_t key) const {
    const int nx = pressure_.nx(), ny = pressure_.ny();
    const int64_t cell[3] = {key % nx, (key / nx) % ny, key / (int64_t(nx) * ny)};
    const int dims = twoD_ ? 2 : 3;
    Vector3 p;
    for (int d = 0; d < 3; ++d)
        p[d] = d < dims ? (float(cell[d] + pressureOrigin_[d]) + 0.5f) * pressureCell_ : 0.0f;
    for (const Collider& c : colliders_) {
        if (!c.used || p.x < c.worldLo.x || p.x > c.worldHi.x || p.y < c.worldLo.y ||
            p.y > c.worldHi.y || p.z < c.worldLo.z || p.z > c.worldHi.z)
            continue;
        Vector3 normal;
        if (c.shape.distance(applyTransposed(c.rb, p - c.tb), normal) < 0) return true;
    }
    return false;
}

void FluidSolver::classifyCells(int dims) {
    uint8_t* type = pressure_.cells();
    const int nx = pressure_.nx(), ny = pressure_.ny();
    const int64_t strides[3] = {1, nx, int64_t(nx) * ny};
    const int cells = grid_.cellCount();
    // The empty cells next to fluid are solid where a collider holds their centre, else air.
    // Blocks of fluid cells look at their neighbours side by side: a cell two blocks share
    // may be tested twice, with the same answer, and only ever turns from air to solid.
    pool_->run((cells + ClassifyBlock - 1) / ClassifyBlock, [&](int b) {
        const int end = std::min(cells, (b + 1) * ClassifyBlock);
        for (int c = b * ClassifyBlock; c < end; ++c) {
            const int64_t key = fluidCell(c);
            if (type[key] != FluidPressureGrid::Fluid) continue;
            for (int d = 0; d < dims; ++d)
                for (int side = -1; side <= 1; side += 2) {
                    const int64_t nb = key + side * strides[d];
                    std::atomic_ref<uint8_t> cell(type[nb]);
                    if (cell.load(std::memory_order_relaxed) != FluidPressureGrid::Air) continue;
                    if (insideCollider(static_cast<uint32_t>(nb)))
                        cell.store(FluidPressureGrid::Solid, std::memory_order_relaxed);
                }
        }
    });
}

float FluidSolver::wallShare(int chunk, Vector3 x) const {
    const int count = chunkColliderStart_[chunk + 1];
    const int32_t* list = &chunkColliders_[static_cast<size_t>(chunk) * colliders_.size()];
    const Vector3 reach(h_, h_, h_);
    // The local box grown by h lies within h sqrt(3) of the collider's world bounds: a point
    // beyond twice that is out of reach without the transform.
    const Vector3 far(2 * h_, 2 * h_, 2 * h_);
    float open = 1;
    for (int i = 0; i < count; ++i) {
        const Collider& c = colliders_[list[i]];
        const Vector3 wlo = c.worldLo - far, whi = c.worldHi + far;
        if (x.x < wlo.x || x.x > whi.x || x.y < wlo.y || x.y > whi.y || x.z < wlo.z || x.z > whi.z)
            continue;
        const Vector3 l = applyTransposed(c.rb, x - c.tb);
        const Vector3 lo = c.localLo - reach, hi = c.localHi + reach;
        if (l.x < lo.x || l.x > hi.x || l.y < lo.y || l.y > hi.y || l.z < lo.z || l.z > hi.z)
            continue;
        Vector3 normal;
        // Walls meeting at a corner would count the fluid beyond both twice in a sum: each
        // one instead hides its share of what the others leave.
        open *= 1.0f - wallDensity(c.shape.distance(l, normal));
    }
    return 1.0f - open;
}

namespace {

// Where a point falls among the faces: those normal to an axis sit at whole cell coordinates
// along it and at cell centres (half coordinates) across it. Both are found once for all
// axes, clamped to the grid's interior.
template <int D> struct CellStencil {
    int whole[D], half[D];
    float fracWhole[D], fracHalf[D];

    CellStencil(const float* u, const int* dims) {
        for (int d = 0; d < D; ++d) {
            const float uh = u[d] - 0.5f;
            whole[d] = std::min(std::max(static_cast<int>(std::floor(u[d])), 1), dims[d] - 2);
            half[d] = std::min(std::max(static_cast<int>(std::floor(uh)), 0), dims[d] - 2);
            fracWhole[d] = std::min(std::max(u[d] - float(whole[d]), 0.0f), 1.0f);
            fracHalf[d] = std::min(std::max(uh - float(half[d]), 0.0f), 1.0f);
        }
    }
    // Calls fn(face, weight) for the 2^D faces normal to axis a around the point.
    template <class Fn> void forFaces(int a, const int64_t* stride, Fn&& fn) const {
        int64_t base = 0;
        float frac[D];
        for (int d = 0; d < D; ++d) {
            base += (d == a ? whole[d] : half[d]) * stride[d];
            frac[d] = d == a ? fracWhole[d] : fracHalf[d];
        }
        for (int corner = 0; corner < (1 << D); ++corner) {
            float w = 1;
            int64_t idx = base;
            for (int d = 0; d < D; ++d) {
                const bool up = (corner >> d) & 1;
                w *= up ? frac[d] : 1.0f - frac[d];
                idx += up ? stride[d] : 0;
            }
            fn(idx, w);
        }
    }
};

namespace simd = fluid_simd;
using simd::F;
using simd::floorLanes;
using simd::gather;
using simd::I;

inline I clampLanes(I v, int lo, int hi) {
    v = v < lo ? I{} + lo : v;
    return v > hi ? I{} + hi : v;
}
inline F clampUnit(F v) {
    v = v < 0.0f ? F{} : v;
    return v > 1.0f ? F{} + 1.0f : v;
}

// CellStencil for eight points u at once, with the same weights per lane. Face indices fit 32
// bits (the caller checks).
template <int D> struct LaneStencil {
    I whole[D], half[D];
    F fracWhole[D], fracHalf[D];
    int32_t stride[D];

    LaneStencil(const F* u, const int* dims, const int64_t* strides) {
        for (int d = 0; d < D; ++d) {
            const F uh = u[d] - 0.5f;
            whole[d] = clampLanes(__builtin_convertvector(floorLanes(u[d]), I), 1, dims[d] - 2);
            half[d] = clampLanes(__builtin_convertvector(floorLanes(uh), I), 0, dims[d] - 2);
            fracWhole[d] = clampUnit(u[d] - __builtin_convertvector(whole[d], F));
            fracHalf[d] = clampUnit(uh - __builtin_convertvector(half[d], F));
            stride[d] = static_cast<int32_t>(strides[d]);
        }
    }
    // Calls fn(faces, weights) for the 2^D faces normal to axis a around each point.
    template <class Fn> void forFaces(int a, Fn&& fn) const {
        I base{};
        F frac[D];
        for (int d = 0; d < D; ++d) {
            base += (d == a ? whole[d] : half[d]) * stride[d];
            frac[d] = d == a ? fracWhole[d] : fracHalf[d];
        }
        for (int corner = 0; corner < (1 << D); ++corner) {
            F w = F{} + 1.0f;
            I f = base;
            for (int d = 0; d < D; ++d) {
                const bool up = (corner >> d) & 1;
                w *= up ? frac[d] : 1.0f - frac[d];
                if (up) f += stride[d];
            }
            fn(f, w);
        }
    }
};

// The face displacements (slot 0, the flow's; slot 1, the drift's) interpolated to eight
// points, the same sums as per point: faces inside a wall (holding -0) do not count towards
// the weight.
template <int D>
void interpolateLanes(const LaneStencil<D>& cell, const float* faces, float* const* move,
                      float* const* shift) {
    constexpr int Slots = 2;
    const I uncounted = I{} + std::numeric_limits<int32_t>::min();
    for (int a = 0; a < D; ++a) {
        F accMove{}, accShift{}, weight{};
        cell.forFaces(a, [&](I f, F w) {
            const I idx = (f * D + a) * Slots;
            const F f0 = gather(faces, idx), f1 = gather(faces + 1, idx);
            accMove += w * f0;
            accShift += w * f1;
            weight += simd::keep(reinterpret_cast<I>(f0) != uncounted, w);
        });
        const I some = weight > 0.0f;
        const F norm = simd::keep(some, 1.0f / (weight + simd::keep(~some, F{} + 1.0f)));
        simd::store(move[a], norm * accMove);
        simd::store(shift[a], norm * accShift);
    }
}

// Grid coordinates of particles first..first+7 (the last of them repeated past last).
template <int D>
void laneCoordinates(const float* const* x, int first, int last, float invCell, const float* origin,
                     F* u) {
    for (int d = 0; d < D; ++d) {
        float at[simd::Lanes];
        for (int l = 0; l < simd::Lanes; ++l)
            at[l] = x[d][std::min(first + l, last)] * invCell - origin[d];
        u[d] = simd::load(at);
    }
}

} // namespace

template <int D> void FluidSolver::pressurePass(float dt) {
    int dims[3] = {1, 1, 1};
    for (int d = 0; d < D; ++d) {
        dims[d] = cellDims_[d];
        pressureOrigin_[d] = cellLo_[d] - 1;
    }
    pressureCell_ = h_;
    const int64_t cells = int64_t(dims[0]) * dims[1] * dims[2];
    useWall_ = false;
    // A few particles spread far apart would need a huge grid for little gain: then the
    // iterations alone hold the density.
    if (cellsClamped_ || cells > std::max<int64_t>(1 << 16, 16 * int64_t(n_))) return;
    pressure_.reset(dims[0], dims[1], dims[2]);
    uint8_t* type = pressure_.cells();
    float* flow = pressure_.rhs(0);
    float* drift = pressure_.rhs(1);
    const int64_t stride[3] = {1, dims[0], int64_t(dims[0]) * dims[1]};
    const float h = pressureCell_;
    const float invCell = 1.0f / h;
    // A particle's compression, as a share of the cell's volume.
    const float share = std::pow(settings_.spacing * invCell, float(D));
    // Per face, interleaved by axis: the predicted velocity through it, weighted, and the
    // weight; after the solve the displacement and its drift share.
    constexpr int Slots = 2;
    const size_t faceFloats = static_cast<size_t>(cells) * D * Slots;
    // Grown to fit exactly (doubling held up to twice the faces) and without copying the
    // last substep's spent values or filling on this thread: a grid that grows most frames
    // while the fluid splashes up kept the other threads idle almost as long as the scatter
    // below takes. Cleared on all threads instead, in the tasks after the chunks'.
    if (faceFloats > faces_.capacity()) FluidScratchBuffer<float>().swap(faces_);
    faces_.reserve(faceFloats);
    faces_.resize(faceFloats);
    float* faces = faces_.data();
    const int chunks = grid_.chunkCount();
    const bool fetch = pool_->threadCount() > 1;
    const int clearTasks = static_cast<int>(
        std::min<size_t>(pool_->threadCount(), (faceFloats + ClearFloats - 1) / ClearFloats));
    pool_->run(chunks + clearTasks, [&](int task) {
        if (task >= chunks) {
            const size_t t = task - chunks;
            std::fill(faces + faceFloats * t / clearTasks,
                      faces + faceFloats * (t + 1) / clearTasks, 0.0f);
            return;
        }
        const int chunk = task;
        for (int c = grid_.chunkCellBegin(chunk); c < grid_.chunkCellEnd(chunk); ++c) {
            const int begin = grid_.cellBegin(c), end = grid_.cellEnd(c);
            float excess = 0, ratio = 0;
            for (int k = begin; k < end; ++k) {
                // Density ratios by solver index: fetched ahead (on one thread that only
                // costs).
                if (fetch)
                    __builtin_prefetch(&positions_[order_[std::min(k + PrefetchAhead, n_ - 1)]]);
                // A particle emitted since the last step has not been measured yet.
                const float w = positions_[order_[k]].w;
                const float r = w > 0 ? w : 1.0f;
                excess += std::max(0.0f, r - 1.0f);
                ratio += r;
            }
            const uint32_t key = keys_[begin];
            // A cell whose centre lies inside a collider at the end of the substep is solid,
            // even when particles reach into it: the wall, not the cell's few particles,
            // decides how the fluid beside it may move. Their compression is left to the local
            // iterations.
            type[key] = insideCollider(key) ? FluidPressureGrid::Solid : FluidPressureGrid::Fluid;
            drift[key] = share * excess;
            // The cell's mean density ratio less one: below, what room it has for inflow or the
            // deficit its drift closes.
            flow[key] = ratio / float(end - begin) - 1.0f;
        }
    });
    classifyCells(D);

    // Eight particles at a time where every face index fits a lane.
    const bool lanes = faces_.size() < size_t(std::numeric_limits<int32_t>::max());
    auto at = [&](int64_t f, int a) { return faces + (f * D + a) * Slots; };
    auto gridCoordinates = [&](int k, float* u) {
        for (int d = 0; d < D; ++d)
            u[d] = x_[d][k] * invCell - float(pressureOrigin_[d]);
    };
    // A particle reaches the faces of the cells next to its own. In bands two layers (rows
    // in 2D) thick along the slowest axis, bands two apart share no face: even bands run
    // side by side, then odd ones, each in sorted order, so every face sums in an order that
    // does not depend on the thread count.
    constexpr int Band = 2;
    const int bands = (dims[D - 1] + Band - 1) / Band;
    auto bandStart = [&](int band) {
        const int64_t key = int64_t(band) * Band * stride[D - 1];
        return static_cast<int>(std::lower_bound(keys_.data(), keys_.data() + n_, key) -
                                keys_.data());
    };
    for (int phase = 0; phase < 2; ++phase)
        pool_->run((bands + 1 - phase) / 2, [&](int task) {
            const int band = 2 * task + phase;
            const int end = bandStart(band + 1);
            const int begin = bandStart(band);
            if (lanes) {
                const float* xs[3] = {x_[0].data(), x_[1].data(), x_[D - 1].data()};
                float origin[3];
                for (int d = 0; d < D; ++d)
                    origin[d] = float(pressureOrigin_[d]);
                for (int k0 = begin; k0 < end; k0 += simd::Lanes) {
                    F u[D];
                    laneCoordinates<D>(xs, k0, end - 1, invCell, origin, u);
                    const LaneStencil<D> cell(u, dims, stride);
                    const int count = std::min(simd::Lanes, end - k0);
                    int32_t idx[D][1 << D][simd::Lanes];
                    float weights[D][1 << D][simd::Lanes];
                    for (int a = 0; a < D; ++a) {
                        int corner = 0;
                        cell.forFaces(a, [&](I f, F w) {
                            std::memcpy(idx[a][corner], &f, sizeof f);
                            simd::store(weights[a][corner++], w);
                        });
                    }
                    for (int l = 0; l < count; ++l)
                        for (int a = 0; a < D; ++a) {
                            const float v = v_[a][k0 + l];
                            for (int corner = 0; corner < (1 << D); ++corner) {
                                const float w = weights[a][corner][l];
                                float* face = at(idx[a][corner][l], a);
                                face[0] += w * v;
                                face[1] += w;
                            }
                        }
                }
                return;
            }
            for (int k = begin; k < end; ++k) {
                float u[3];
                gridCoordinates(k, u);
                const CellStencil<D> cell(u, dims);
                for (int a = 0; a < D; ++a) {
                    const float v = v_[a][k];
                    cell.forFaces(a, stride, [&](int64_t f, float w) {
                        float* face = at(f, a);
                        face[0] += w * v;
                        face[1] += w;
                    });
                }
            }
        });
    auto solidFace = [&](int a, int64_t f) {
        return type[f] == FluidPressureGrid::Solid ||
               type[f - stride[a]] == FluidPressureGrid::Solid;
    };
    // The sorted velocities are idle until the particles move by the solve: room for the
    // grid's cell-sized buffer, when the cells are no more than the particles (the zeros past the
    // last particle stay: the neighbour loops read them).
    pressure_.lendScratch(v_[0].data(), static_cast<size_t>(n_));
    // A cell near its rest density with no air beside it (only the faces' neighbours count:
    // the cells diagonally next to fluid are never classified, air even inside a wall).
    auto dense = [&](int64_t c) {
        if (!(flow[c] > DeepDensity - 1.0f)) return false;
        for (int a = 0; a < D; ++a)
            if (type[c - stride[a]] == FluidPressureGrid::Air ||
                type[c + stride[a]] == FluidPressureGrid::Air)
                return false;
        return true;
    };
    // How full the particles around a cell make it, from the face weights (a lattice at rest
    // spacing fills it exactly). The dense cells are marked by its sign (a fill is never
    // negative, and -0 marks an empty one), for the pass below to read with it.
    float* fill = pressure_.scratch();
    auto fillOf = [&](int64_t c) { return std::abs(fill[c]); };
    auto marked = [&](int64_t c) { return std::signbit(fill[c]); };
    const int fluidCount = grid_.cellCount();
    const int blocks = (fluidCount + ClassifyBlock - 1) / ClassifyBlock;
    pool_->run(blocks, [&](int b) {
        const int end = std::min(fluidCount, (b + 1) * ClassifyBlock);
        for (int n = b * ClassifyBlock; n < end; ++n) {
            const int64_t c = fluidCell(n);
            if (type[c] != FluidPressureGrid::Fluid) continue;
            float weight = 0;
            int count = 0;
            for (int a = 0; a < D; ++a)
                for (int64_t f : {c, c + stride[a]}) {
                    if (solidFace(a, f)) continue;
                    weight += at(f, a)[1];
                    ++count;
                }
            const float full = count > 0 ? share * weight / count : 1.0f;
            fill[c] = dense(c) ? -full : full;
        }
    });
    // Net inflow of each fluid cell over the substep, as a share of its volume, beyond the
    // room it has; nothing crosses into a solid cell. Near air a cell may fill up (a gap
    // closes, the surface rises) and may empty (the fluid parts), but not compress.
    auto faceFlow = [&](int a, int64_t f) {
        if (solidFace(a, f)) return 0.0f;
        const float* face = at(f, a);
        return face[1] > 0 ? face[0] / face[1] : 0.0f;
    };
    // Deep in the fluid (near its rest density, as are the cells beside it, and no air next
    // to them) a cell does neither: the flow keeps its volume both ways, and its drift closes
    // its deficit as well as its particles' compression, so both corrections agree on what the
    // cell needs. One-sided there, the flow let the fluid fall with speed into what read as
    // room (a wall layer reads a few percent thin), and the drift lifted it back without any:
    // a column at rest kept a fall that never decayed, and after some seconds it boiled. The
    // ring of cells next to the surface or a gap keeps the one-sided rule, which holds a
    // moving surface closer to its rest density.
    auto deep = [&](int64_t c) {
        if (!marked(c)) return false;
        for (int a = 0; a < D; ++a)
            for (int64_t nb : {c - stride[a], c + stride[a]})
                if (type[nb] == FluidPressureGrid::Fluid && !marked(nb)) return false;
        return true;
    };
    const float flowScale = dt * invCell;
    pool_->run(blocks, [&](int b) {
        const int end = std::min(fluidCount, (b + 1) * ClassifyBlock);
        for (int n = b * ClassifyBlock; n < end; ++n) {
            const int64_t c = fluidCell(n);
            if (type[c] != FluidPressureGrid::Fluid) continue;
            float out = 0;
            for (int a = 0; a < D; ++a)
                out += faceFlow(a, c + stride[a]) - faceFlow(a, c);
            if (deep(c)) {
                // Its particles' net compression: where negative, the deficit.
                const float net = share * float(grid_.cellEnd(n) - grid_.cellBegin(n)) * flow[c];
                drift[c] += std::min(0.0f, net);
                flow[c] = -flowScale * out;
                continue;
            }
            // Room by how full the cell and its neighbours are (air counts as empty), where
            // a dense layer on a wall still counts as room above it.
            float around = fillOf(c);
            int count = 1;
            for (int a = 0; a < D; ++a) {
                for (int64_t nb : {c - stride[a], c + stride[a]}) {
                    if (type[nb] == FluidPressureGrid::Solid) continue;
                    around += type[nb] == FluidPressureGrid::Fluid ? fillOf(nb) : 0.0f;
                    ++count;
                }
            }
            const float room =
                std::min(std::min(0.0f, flow[c]), std::min(0.0f, around / count - FillTolerance));
            flow[c] = std::max(0.0f, room - flowScale * out);
        }
    });
    pressure_.prepare(*pool_);
    // The face sums are spent: their room (at least four floats a cell) holds the solves'
    // search directions.
    const float tolerances[FluidPressureGrid::Slots] = {Tolerance, DriftTolerance};
    int iterations[FluidPressureGrid::Slots];
    pressure_.solveBoth(tolerances, MaxIterations, *pool_, faces, iterations);
    pressureIterations_ = iterations[0];

    const float* pFlow = pressure_.pressure(0);
    const float* pDrift = pressure_.pressure(1);
    // Face displacements. A face inside a wall says nothing about the fluid beside it and
    // does not count (it holds -0, which adds nothing to a sum and tells the interpolation
    // so without the cell types); one between fluid and wall holds the fluid back (no
    // displacement).
    constexpr float Uncounted = -0.0f;
    constexpr uint32_t UncountedBits = 0x80000000u;
    const int64_t rows = cells / dims[0];
    // A per-face map: rows of about 1024 faces a task, at least two tasks a thread.
    const int64_t perTask = std::clamp<int64_t>(
        std::min<int64_t>(1024 / dims[0], rows / (2 * pool_->threadCount())), 1, 64);
    pool_->run(static_cast<int>((rows + perTask - 1) / perTask), [&](int b) {
        const int64_t end = std::min(rows, int64_t(b + 1) * perTask) * dims[0];
        for (int64_t f = int64_t(b) * perTask * dims[0]; f < end; ++f)
            for (int a = 0; a < D; ++a) {
                float* face = at(f, a);
                const int64_t lo = f - stride[a];
                face[1] = 0;
                if (lo < 0) {
                    face[0] = Uncounted;
                    continue;
                }
                const uint8_t ta = type[lo], tb = type[f];
                const bool solid = ta == FluidPressureGrid::Solid || tb == FluidPressureGrid::Solid;
                const bool fluid = ta == FluidPressureGrid::Fluid || tb == FluidPressureGrid::Fluid;
                if (fluid && !solid) {
                    // Adding +0 turns a -0 into +0: only uncounted faces hold -0.
                    face[0] = h * (pFlow[lo] - pFlow[f]) + 0.0f;
                    face[1] = h * (pDrift[lo] - pDrift[f]);
                } else {
                    face[0] = solid && !fluid ? Uncounted : 0.0f;
                }
            }
    });
    const float maxStep = 0.5f * settings_.spacing;
    const float invDt = 1.0f / dt;
    pool_->run(grid_.chunkCount(), [&](int chunk) {
        // Local copies: the collider calls below are opaque, and whatever the task's closure
        // reaches would be reloaded after each of them.
        int dimsL[3];
        int64_t strideL[3];
        float origin[3];
        float* xs[3];
        float* vs[3];
        for (int d = 0; d < 3; ++d) {
            dimsL[d] = dims[d];
            strideL[d] = stride[d];
            origin[d] = float(pressureOrigin_[d]);
            xs[d] = d < D ? x_[d].data() : nullptr;
            vs[d] = d < D ? v_[d].data() : nullptr;
        }
        const float* fc = faces;
        const int32_t* ord = order_.data();
        Vector4* old4 = positions_.data();
        const float invCellL = invCell, maxStepL = maxStep, invDtL = invDt, dtL = dt;
        const bool fetchL = fetch;
        const int begin = grid_.cellBegin(grid_.chunkCellBegin(chunk));
        const int end = grid_.cellBegin(grid_.chunkCellEnd(chunk));
        // The interpolation first, a batch at a time with no call in its loop, so the
        // particles' independent sums overlap; then the collider calls.
        constexpr int Batch = 8 * simd::Lanes;
        float moves[D][Batch], shifts[D][Batch];
        for (int k0 = begin; k0 < end; k0 += Batch) {
            const int count = std::min(Batch, end - k0);
            // The batch's starts, by solver index, are read and written after the
            // interpolation: fetched before it.
            for (int n = 0; n < count && fetchL; ++n)
                __builtin_prefetch(old4 + ord[k0 + n], 1);
            if (lanes) {
                for (int n = 0; n < count; n += simd::Lanes) {
                    F u[D];
                    laneCoordinates<D>(xs, k0 + n, k0 + count - 1, invCellL, origin, u);
                    float* mv[D];
                    float* sh[D];
                    for (int d = 0; d < D; ++d) {
                        mv[d] = moves[d] + n;
                        sh[d] = shifts[d] + n;
                    }
                    interpolateLanes<D>(LaneStencil<D>(u, dimsL, strideL), fc, mv, sh);
                }
            } else {
                for (int n = 0; n < count; ++n) {
                    const int k = k0 + n;
                    float u[D];
                    for (int d = 0; d < D; ++d)
                        u[d] = xs[d][k] * invCellL - origin[d];
                    const CellStencil<D> cell(u, dimsL);
                    for (int a = 0; a < D; ++a) {
                        float accMove = 0, accShift = 0, weight = 0;
                        cell.forFaces(a, strideL, [&](int64_t f, float w) {
                            const float* face = fc + (f * D + a) * Slots;
                            accMove += w * face[0];
                            accShift += w * face[1];
                            // A face inside a wall does not count towards the weight.
                            weight += std::bit_cast<uint32_t>(face[0]) != UncountedBits ? w : 0.0f;
                        });
                        const float norm = weight > 0 ? 1.0f / weight : 0.0f;
                        moves[a][n] = norm * accMove;
                        shifts[a][n] = norm * accShift;
                    }
                }
            }
            for (int n = 0; n < count; ++n) {
                const int k = k0 + n;
                Vector3 move, shift;
                for (int a = 0; a < D; ++a) {
                    move[a] = moves[a][n];
                    shift[a] = shifts[a][n];
                }
                auto clampStep = [&](Vector3 v) {
                    const float len2 = v.sqrMagnitude();
                    return len2 > maxStepL * maxStepL ? v * (maxStepL / std::sqrt(len2)) : v;
                };
                move = clampStep(move);
                shift = clampStep(shift);
                Vector4& old = old4[ord[k]];
                // The correction of compression the particle started the substep with shifts
                // its start as well: it mends the position without turning into speed. The
                // rest of the move stops the flow that would compress the fluid, and becomes
                // speed.
                const Vector3 a{old.x + shift.x, old.y + shift.y, D == 3 ? old.z + shift.z : 0.0f};
                Vector3 pos{xs[0][k] + move.x + shift.x, xs[1][k] + move.y + shift.y,
                            D == 3 ? xs[2][k] + move.z + shift.z : 0.0f};
                collide(chunk, a, pos, dtL);
                old = Vector4(a, wallShare(chunk, pos));
                for (int d = 0; d < D; ++d) {
                    xs[d][k] = pos[d];
                    vs[d][k] = (pos[d] - a[d]) * invDtL;
                }
            }
        }
    });
    useWall_ = true;
}

template void FluidSolver::pressurePass<2>(float);
template void FluidSolver::pressurePass<3>(float);

} // namespace vx
