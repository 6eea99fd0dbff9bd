#include "platform/fluid/FluidSolver.h"

#include "platform/core/Log.h"
#include "platform/fluid/FluidSimd.h"
#include "platform/fluid/FluidSolverDetail.h"
#include "platform/fluid/FluidThreadPool.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <numbers>

namespace vx {

using namespace fluid_detail;

namespace {
// Fixed block size: the split never depends on the thread count. Small enough that a 64k
// fluid gives each of 15 threads four blocks: with one each, the thread left a second one
// held the rest up.
constexpr int ScanBlock = 1024;
// How many particles ahead a pass over the sorted order fetches one by solver index.
constexpr int PrefetchAhead = 16;

int cellOf(float x, float invH) {
    float c = std::floor(x * invH);
    // Far-away or broken coordinates share the outermost cells instead of overflowing.
    if (!(c > -1.0e9f)) return -1000000000;
    if (!(c < 1.0e9f)) return 1000000000;
    return static_cast<int>(c);
}
} // namespace

FluidSolver::FluidSolver(const FluidSettings& settings) {
    std::string problem = settings.validate();
    if (!problem.empty()) Log::error("fluid solver: " + problem + "; using the defaults");
    settings_ = problem.empty() ? settings : FluidSettings{};
    twoD_ = settings_.dimension == FluidDimension::Two;
    derive();
    allocate(settings_.capacity);
    pool_ = std::make_unique<FluidThreadPool>(settings_.threadCount);
}

FluidSolver::~FluidSolver() = default;

int FluidSolver::threadCount() const {
    return pool_->threadCount();
}

bool FluidSolver::setSettings(const FluidSettings& settings) {
    std::string problem = settings.validate();
    if (problem.empty() && settings.capacity < highWater_) {
        int live = 0;
        for (int i = settings.capacity; i < highWater_; ++i)
            live += active_[i];
        if (live > 0) problem = "capacity below the highest live particle index";
    }
    if (!problem.empty()) {
        Log::error("fluid solver: " + problem + "; settings unchanged");
        return false;
    }
    bool threadsChanged = settings.threadCount != settings_.threadCount;
    bool dimensionChanged = settings.dimension != settings_.dimension;
    const bool hadCorrection = correctionBuffers();
    settings_ = settings;
    twoD_ = settings_.dimension == FluidDimension::Two;
    derive();
    if (settings_.capacity != capacity() || dimensionChanged ||
        hadCorrection != correctionBuffers())
        allocate(settings_.capacity);
    if (threadsChanged) pool_ = std::make_unique<FluidThreadPool>(settings_.threadCount);
    if (twoD_)
        for (auto& p : positions_)
            p.z = 0;
    return true;
}

void FluidSolver::derive() {
    const float pi = std::numbers::pi_v<float>;
    float d = settings_.spacing;
    h_ = settings_.kernelScale * d;
    h2_ = h_ * h_;
    if (twoD_) {
        poly_ = 4.0f / (pi * std::pow(h_, 8.0f));
        spiky_ = 30.0f / (pi * std::pow(h_, 5.0f));
    } else {
        poly_ = 315.0f / (64.0f * pi * std::pow(h_, 9.0f));
        spiky_ = 45.0f / (pi * std::pow(h_, 6.0f));
    }
    // Rest configuration: a square (cubic) lattice at the spacing.
    int reach = static_cast<int>(std::ceil(settings_.kernelScale));
    double sum = 0, grad2 = 0;
    int neighbours = 0;
    for (int z = (twoD_ ? 0 : -reach); z <= (twoD_ ? 0 : reach); ++z)
        for (int y = -reach; y <= reach; ++y)
            for (int x = -reach; x <= reach; ++x) {
                double r2 = (double(x) * x + double(y) * y + double(z) * z) * d * d;
                if (r2 >= double(h2_)) continue;
                double t = h2_ - r2;
                sum += double(poly_) * t * t * t;
                if (r2 > 0) {
                    double q = h_ - std::sqrt(r2);
                    grad2 += double(spiky_) * spiky_ * q * q * q * q;
                    ++neighbours;
                }
            }
    invRest_ = static_cast<float>(1.0 / sum);
    double denom = grad2 * double(invRest_) * invRest_;
    lambdaScale_ = static_cast<float>(1.0 / denom);
    epsilon_ = static_cast<float>(denom * 0.01);
    // A flat wall's share at a gap s: the lattice rows the fluid would have beyond the wall,
    // the first one a spacing below the wall layer that rests one radius from the surface.
    for (int i = 0; i <= WallSamples + 1; ++i) {
        double gap = double(h_) * i / WallSamples, w = 0;
        for (int j = 1; j <= reach + 1; ++j) {
            double dy = gap - settings_.radius + double(j) * d;
            for (int z = (twoD_ ? 0 : -reach); z <= (twoD_ ? 0 : reach); ++z)
                for (int x = -reach; x <= reach; ++x) {
                    double r2 = (double(x) * x + double(z) * z) * d * d + dy * dy;
                    if (r2 >= double(h2_) || dy < 0) continue;
                    double t = h2_ - r2;
                    w += double(poly_) * t * t * t;
                }
        }
        wallTable_[i] = static_cast<float>(w * invRest_);
    }
    float wq = h2_ * (1.0f - 0.2f * 0.2f);
    invWq_ = 1.0f / (wq * wq * wq);
    invNeighbours_ = neighbours > 0 ? 1.0f / neighbours : 0.0f;
}

bool FluidSolver::correctionBuffers() const {
    return settings_.pressure != FluidPressure::Grid || settings_.iterations > 1 ||
           settings_.warmStart > 0;
}

void FluidSolver::allocate(int cap) {
    positions_.resize(cap);
    startPositions_.resize(cap);
    velocities_.resize(cap);
    colors_.resize(cap, Color32::from(Color::white()));
    active_.resize(cap, 0);
    inOrder_.resize((static_cast<size_t>(cap) + 63) / 64, 0);
    order_.resize(cap);
    keys_.resize(cap);
    // Neighbour loops read one vector past the last particle (masked): room for it.
    const int padded = cap + fluid_simd::Lanes;
    const bool correction = correctionBuffers();
    auto size = [](FluidBuffer<float>& b, int n) {
        b.resize(n);
        if (n == 0) b.shrink_to_fit();
    };
    for (int d = 0; d < 3; ++d) {
        bool used = d < (twoD_ ? 2 : 3);
        size(x_[d], used ? padded : 0);
        size(xNext_[d], used && correction ? padded : 0);
        size(v_[d], used ? padded : 0);
    }
    size(lambda_, correction ? cap : 0);
    dLambda_.resize(padded);
    if (highWater_ > cap) highWater_ = cap;
    freeList_.erase(
        std::remove_if(freeList_.begin(), freeList_.end(), [cap](int i) { return i >= cap; }),
        freeList_.end());
    if (n_ > 0) {
        // Drop sorted entries beyond the new capacity (they are dead: checked by setSettings).
        int w = 0;
        for (int k = 0; k < n_; ++k)
            if (order_[k] < cap) order_[w++] = order_[k];
        n_ = w;
    }
}

float FluidSolver::maxSpeed() const {
    float dt = lastDt_ > 0 ? lastDt_ : 1.0f / 60.0f / settings_.substeps;
    return settings_.maxSpeed > 0 ? settings_.maxSpeed : settings_.spacing / dt;
}

std::optional<int> FluidSolver::emit(Vector3 position, Vector3 velocity, Color colour) {
    int index;
    if (!freeList_.empty()) {
        index = freeList_.back();
        freeList_.pop_back();
    } else if (highWater_ < capacity()) {
        index = highWater_++;
    } else {
        return std::nullopt;
    }
    if (twoD_) {
        position.z = 0;
        velocity.z = 0;
    }
    positions_[index] = Vector4(position, 0);
    startPositions_[index] = Vector4(position, 0);
    velocities_[index] = Vector4(velocity, 0);
    colors_[index] = Color32::from(colour);
    active_[index] = 1;
    ++pendingEmits_;
    ++activeCount_;
    return index;
}

bool FluidSolver::kill(int index) {
    if (!isActive(index)) return false;
    active_[index] = 0;
    setInOrder(index, false);
    ++pendingKills_;
    --activeCount_;
    // During the event the index stays unused, so later contacts of the list cannot name a
    // particle emitted by an earlier handler.
    if (dispatching_)
        pendingFree_.push_back(index);
    else
        release(index);
    return true;
}

float FluidSolver::wallDensity(float gap) const {
    float u = std::max(0.0f, gap) * (WallSamples / h_);
    if (!(u < WallSamples)) return 0.0f;
    int i = static_cast<int>(u);
    float f = u - float(i);
    return wallTable_[i] + f * (wallTable_[i + 1] - wallTable_[i]);
}

void FluidSolver::release(int index) {
    freeList_.push_back(index);
}

void FluidSolver::prepareOrder() {
    // Unchanged since the last step: a walk over every particle saved.
    if (pendingKills_ == 0 && pendingEmits_ == 0) return;
    int w = 0;
    for (int k = 0; k < n_; ++k) {
        int i = order_[k];
        if (inOrder(i)) order_[w++] = i;
    }
    pendingKills_ = 0;
    // New particles join in index order; a scan of flags instead of a list of indices keeps
    // the memory per particle down.
    if (pendingEmits_ > 0)
        for (int i = 0; i < highWater_; ++i)
            if (active_[i] && !inOrder(i)) {
                setInOrder(i, true);
                order_[w++] = i;
            }
    pendingEmits_ = 0;
    n_ = w;
}

int FluidSolver::addCollider(const FluidColliderDef& def) {
    if (const char* problem = def.shape.problem()) {
        Log::error(std::string("fluid solver: collider refused: ") + problem);
        return -1;
    }
    int handle;
    if (!freeColliders_.empty()) {
        handle = freeColliders_.back();
        freeColliders_.pop_back();
    } else {
        handle = static_cast<int>(colliders_.size());
        colliders_.emplace_back();
    }
    Collider& c = colliders_[handle];
    c = Collider{};
    c.used = true;
    c.shape = def.shape;
    c.friction = std::max(0.0f, def.friction);
    c.restitution = std::clamp(def.restitution, 0.0f, 1.0f);
    if (twoD_ && c.shape.type == FluidShapeType::Box) c.shape.halfExtents.z = 1e30f;
    teleportCollider(handle, def.pose);
    return handle;
}

bool FluidSolver::removeCollider(int handle) {
    if (!hasCollider(handle)) return false;
    colliders_[handle].used = false;
    freeColliders_.push_back(handle);
    return true;
}

bool FluidSolver::hasCollider(int handle) const {
    return handle >= 0 && handle < static_cast<int>(colliders_.size()) && colliders_[handle].used;
}

namespace {
FluidPose flatten(const FluidPose& p, bool twoD) {
    if (!twoD) return p;
    // Keep only the turn about Z: the collider's slice in the XY plane.
    Quaternion q = p.rotation.normalized();
    float angle = 2.0f * std::atan2(q.z, q.w);
    return {Vector3(p.position.x, p.position.y, 0),
            Quaternion(0, 0, std::sin(angle * 0.5f), std::cos(angle * 0.5f))};
}
} // namespace

bool FluidSolver::setColliderPose(int handle, const FluidPose& pose) {
    if (!hasCollider(handle)) return false;
    colliders_[handle].to = flatten(pose, twoD_);
    return true;
}

bool FluidSolver::teleportCollider(int handle, const FluidPose& pose) {
    if (!hasCollider(handle)) return false;
    colliders_[handle].from = colliders_[handle].to = flatten(pose, twoD_);
    return true;
}

bool FluidSolver::setColliderMaterial(int handle, float friction, float restitution) {
    if (!hasCollider(handle)) return false;
    colliders_[handle].friction = std::max(0.0f, friction);
    colliders_[handle].restitution = std::clamp(restitution, 0.0f, 1.0f);
    return true;
}

bool FluidSolver::setColliderShape(int handle, const FluidShape& shape) {
    if (!hasCollider(handle)) return false;
    if (const char* problem = shape.problem()) {
        Log::error(std::string("fluid solver: collider shape refused: ") + problem);
        return false;
    }
    colliders_[handle].shape = shape;
    if (twoD_ && shape.type == FluidShapeType::Box) colliders_[handle].shape.halfExtents.z = 1e30f;
    return true;
}

bool FluidSolver::step(float dt) {
    if (!simulate(dt)) return false;
    raiseCollisionEvent();
    return true;
}

bool FluidSolver::simulate(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) {
        Log::error("fluid solver: time step must be positive and finite; step skipped");
        return false;
    }
    contacts_.clear();
    prepareOrder();
    int substeps = settings_.substeps;
    float sub = dt / substeps;
    for (int s = 0; s < substeps; ++s)
        substep(sub, float(s) / substeps, float(s + 1) / substeps, s == substeps - 1);
    for (Collider& c : colliders_)
        c.from = c.to;
    return true;
}

void FluidSolver::raiseCollisionEvent() {
    dispatching_ = true;
    collisionEvent_.raise(*this, contacts_);
    dispatching_ = false;
    for (int i : pendingFree_)
        release(i);
    pendingFree_.clear();
}

void FluidSolver::substep(float dt, float t0, float t1, bool last) {
    prepareColliders(t0, t1, dt);
    buildGrid(dt, true);
    if (n_ == 0) {
        lastDt_ = dt;
        return;
    }
    prepareChunkColliders();
    const bool grid = settings_.pressure == FluidPressure::Grid;
    pressureIterations_ = 0;
    useWall_ = false;
    if (twoD_)
        passes<2>(dt, last, grid);
    else
        passes<3>(dt, last, grid);
    lastDt_ = dt;
}

template <int D> void FluidSolver::passes(float dt, bool last, bool grid) {
    if (grid) pressurePass<D>(dt);
    // Warm start: the first pass moves the particles by the carried multipliers.
    if (warm_ > 0) correctionPass<D>(grid, dt);
    const int iterations = settings_.iterations;
    // With the grid solve and one iteration, the one correction rides in the velocity pass:
    // a neighbour pass fewer, and the velocities it smooths are the grid solve's, which match
    // the positions. With more iterations the separate passes stay: fused, the last
    // correction's speed is smoothed a substep late, and a resting column kept more jitter.
    if (!grid || iterations > 1) {
        for (int it = 0; it < iterations; ++it) {
            densityPass<D>(false);
            correctionPass<D>(it == iterations - 1, dt);
        }
        velocityPass<D>(dt, last);
        return;
    }
    densityPass<D>(false, true);
    finalPass<D>(dt, last);
}

void FluidSolver::buildGrid(float dt, bool predict) {
    int n = n_;
    if (n == 0) return;
    const int dims = twoD_ ? 2 : 3;
    // Cells as wide as the kernel radius. Half as wide would cut the candidates by a tenth,
    // but with two or three particles a cell the per-cell work ate the gain.
    const float invCell[3] = {1.0f / h_, 1.0f / h_, 1.0f / h_};
    // Border cells either side (the key scan below adds them as 1).
    const int64_t reach[3] = {1, 1, 1};
    warm_ = predict ? settings_.warmStart : 0.0f;
    const Vector3 g = settings_.gravity;
    const float vmax = settings_.maxSpeed > 0 ? settings_.maxSpeed : settings_.spacing / dt;
    const float vmax2 = vmax * vmax;
    predictedMove_ = predict ? vmax * dt : 0.0f;
    // Same expression in every pass, so keys and gathered positions agree bit for bit. It and
    // the scans below work on local copies: what they reach through the solver would be
    // reloaded after every store.
    const Vector4* pos = positions_.data();
    const Vector4* vel = velocities_.data();
    const bool twoD = twoD_;
    auto predicted = [=](int i, Vector3& x, Vector3& v) {
        const Vector4& p = pos[i];
        x = {p.x, p.y, p.z};
        const Vector4& u = vel[i];
        v = {u.x, u.y, u.z};
        if (!predict) return;
        v = v + g * dt;
        if (twoD) v.z = 0;
        float s2 = v.sqrMagnitude();
        if (s2 > vmax2) v = v * (vmax / std::sqrt(s2));
        x = x + v * dt;
    };
    // The particles are read in sorted order, scattered over the arrays by solver index:
    // fetched ahead, their lines arrive while the particles before them are worked on. On
    // one thread the fetches only cost.
    const bool fetch = pool_->threadCount() > 1;
    auto prefetchParticle = [=](int i) {
        __builtin_prefetch(pos + i);
        __builtin_prefetch(vel + i);
    };
    int blocks = (n + ScanBlock - 1) / ScanBlock;
    // Every block through fn<D, Fetch>, the variant for the fluid's dimensions and threads.
    auto byBlocks = [&](auto& fn) {
        pool_->run(blocks, [&](int b) {
            if (twoD && fetch)
                fn.template operator()<2, true>(b);
            else if (twoD)
                fn.template operator()<2, false>(b);
            else if (fetch)
                fn.template operator()<3, true>(b);
            else
                fn.template operator()<3, false>(b);
        });
    };
    // Per block, the cell bounds of its particles, as bit patterns in the correction
    // coefficients: idle until the sorted copy below, and six a block fit in them.
    float* const bounds = dLambda_.data();
    float* const xs[3] = {x_[0].data(), x_[1].data(), x_[2].data()};
    float* const vs[3] = {v_[0].data(), v_[1].data(), v_[2].data()};
    const int32_t* const ord = order_.data();
    // Keys as the last substep's cells would give them: the fluid's extent in cells mostly
    // stays the same, and then they are the keys.
    const int guessLo[3] = {int(cellLo_[0]), int(cellLo_[1]), int(cellLo_[2])};
    const uint32_t guessWidth[3] = {uint32_t(cellDims_[0]), uint32_t(cellDims_[1]),
                                    uint32_t(cellDims_[2])};
    auto cellScan = [&]<int D, bool Fetch>(int b) {
        const float inv = invCell[0];
        int lo[3] = {INT_MAX, INT_MAX, INT_MAX}, hi[3] = {INT_MIN, INT_MIN, INT_MIN};
        float* px[3] = {xs[0], xs[1], xs[2]};
        uint32_t* key = keys_.data();
        const int gl0 = guessLo[0] - 1, gl1 = guessLo[1] - 1, gl2 = guessLo[2] - 1;
        const uint32_t gx = guessWidth[0], gy = guessWidth[1];
        const int end = std::min(n, (b + 1) * ScanBlock);
        for (int k = b * ScanBlock; k < end; ++k) {
            if constexpr (Fetch) prefetchParticle(ord[std::min(k + PrefetchAhead, end - 1)]);
            Vector3 x, v;
            predicted(ord[k], x, v);
            int c[3] = {0, 0, 0};
            for (int d = 0; d < D; ++d) {
                c[d] = cellOf(x[d], inv);
                lo[d] = std::min(lo[d], c[d]);
                hi[d] = std::max(hi[d], c[d]);
                // Idle until the sorted copy below: the keys come from these cells.
                px[d][k] = std::bit_cast<float>(c[d]);
            }
            key[k] = (uint32_t(D == 3 ? c[2] - gl2 : 0) * gy + uint32_t(c[1] - gl1)) * gx +
                     uint32_t(c[0] - gl0);
        }
        for (int d = 0; d < 3; ++d) {
            bounds[b * 6 + d] = std::bit_cast<float>(lo[d]);
            bounds[b * 6 + 3 + d] = std::bit_cast<float>(hi[d]);
        }
    };
    byBlocks(cellScan);
    int64_t lo[3] = {0, 0, 0}, width[3] = {1, 1, 1};
    bool clamped = false;
    for (int d = 0; d < dims; ++d) {
        int64_t mn = INT_MAX, mx = INT_MIN;
        for (int b = 0; b < blocks; ++b) {
            mn = std::min<int64_t>(mn, std::bit_cast<int>(bounds[b * 6 + d]));
            mx = std::max<int64_t>(mx, std::bit_cast<int>(bounds[b * 6 + 3 + d]));
        }
        // Keys must fit 32 bits: a fluid spread beyond that shares the outermost cells.
        int64_t limit = dims == 2 ? 65533 : 1622;
        if (mx - mn + 1 > limit) {
            int64_t mid = (mn + mx) / 2;
            mn = mid - limit / 2;
            clamped = true;
        }
        lo[d] = mn;
        width[d] = std::min<int64_t>(mx - mn + 1, limit) + 2 * reach[d];
    }
    // The guess holds when the origin and the strides match: the top may move.
    bool guessed = !clamped && !cellsClamped_;
    for (int d = 0; d < 3; ++d) {
        guessed = guessed && cellLo_[d] == lo[d] && (d == dims - 1 || cellDims_[d] == width[d]);
        cellLo_[d] = lo[d];
        cellDims_[d] = static_cast<int>(width[d]);
    }
    cellsClamped_ = clamped;
    const int64_t wx = width[0], wy = width[1], wz = width[2];
    uint64_t total = static_cast<uint64_t>(wx * wy * wz);
    int bits = 1;
    while (bits < 32 && (uint64_t(1) << bits) < total)
        ++bits;
    if (!guessed)
        pool_->run(blocks, [&](int b) {
            const float* px[3] = {xs[0], xs[1], xs[2]};
            uint32_t* key = keys_.data();
            // In 32 bits: cells lie within +-1e9 of each other, and the key fits (wrapping
            // products give it all the same).
            const int l0 = int(lo[0]), l1 = int(lo[1]), l2 = int(lo[2]);
            const int top0 = int(width[0] - 2 * reach[0] - 1),
                      top1 = int(width[1] - 2 * reach[1] - 1),
                      top2 = int(width[2] - 2 * reach[2] - 1);
            const uint32_t ux = uint32_t(wx), uy = uint32_t(wy);
            const int end = std::min(n, (b + 1) * ScanBlock);
            for (int k = b * ScanBlock; k < end; ++k) {
                const uint32_t c0 =
                    uint32_t(std::clamp(std::bit_cast<int>(px[0][k]) - l0, 0, top0) + 1);
                const uint32_t c1 =
                    uint32_t(std::clamp(std::bit_cast<int>(px[1][k]) - l1, 0, top1) + 1);
                const uint32_t c2 =
                    dims == 3 ? uint32_t(std::clamp(std::bit_cast<int>(px[2][k]) - l2, 0, top2) + 1)
                              : 0u;
                key[k] = (c2 * uy + c1) * ux + c0;
            }
        });
    // The sorted velocities and the correction coefficients are written only below: the
    // sort's scratch and room for its digit counts. In 2D and 3D alike the first two
    // velocity components have room for n values each.
    grid_.sort(keys_.data(), order_.data(), n, bits, v_[0].data(), v_[1].data(), dLambda_.data(),
               dLambda_.size(), *pool_);
    auto gather = [&]<int D, bool Fetch>(int b) {
        float* px[3] = {xs[0], xs[1], xs[2]};
        float* pv[3] = {vs[0], vs[1], vs[2]};
        // No carried multipliers in the fused grid path.
        float* lam = lambda_.empty() ? nullptr : lambda_.data();
        float* dlam = dLambda_.data();
        const float warmShare = warm_;
        const int end = std::min(n, (b + 1) * ScanBlock);
        for (int k = b * ScanBlock; k < end; ++k) {
            if constexpr (Fetch) prefetchParticle(ord[std::min(k + PrefetchAhead, end - 1)]);
            const int i = ord[k];
            Vector3 x, v;
            predicted(i, x, v);
            for (int d = 0; d < D; ++d) {
                px[d][k] = x[d];
                pv[d][k] = v[d];
            }
            // The multiplier a particle ended its last substep with rides in the fourth
            // component of its velocity.
            const float warm = warmShare * vel[i].w;
            if (lam) lam[k] = warm;
            dlam[k] = warm;
        }
    };
    byBlocks(gather);
    // The masked lanes past the end multiply finite values only.
    for (int d = 0; d < dims; ++d)
        for (int k = n; k < n + fluid_simd::Lanes; ++k) {
            x_[d][k] = v_[d][k] = 0.0f;
            if (!xNext_[d].empty()) xNext_[d][k] = 0.0f;
        }
    for (int k = n; k < n + fluid_simd::Lanes; ++k)
        dLambda_[k] = 0.0f;
    grid_.build(keys_.data(), n, dims, static_cast<uint32_t>(wx), static_cast<uint32_t>(wx * wy),
                static_cast<int>(reach[0]), *pool_);
}

FluidDensityStats FluidSolver::measureDensity() {
    prepareOrder();
    FluidDensityStats stats;
    if (n_ == 0) return stats;
    buildGrid(1.0f, false);
    useWall_ = false;
    if (twoD_)
        densityPass<2>(true);
    else
        densityPass<3>(true);
    double sum = 0;
    float maxRatio = 0;
    for (int k = 0; k < n_; ++k) {
        float ratio = dLambda_[k];
        maxRatio = std::max(maxRatio, ratio);
        sum += std::max(0.0f, ratio - 1.0f);
    }
    stats.particles = n_;
    stats.maxDensityRatio = maxRatio;
    stats.maxError = std::max(0.0f, maxRatio - 1.0f);
    stats.meanError = static_cast<float>(sum / n_);
    return stats;
}

namespace {
template <class V> size_t held(const V& v) {
    return v.capacity() * sizeof(typename V::value_type);
}
} // namespace

size_t FluidSolver::memoryBytes() const {
    size_t b = held(positions_) + held(startPositions_) + held(velocities_) + held(colors_) +
               held(active_) + held(inOrder_) + held(freeList_) + held(pendingFree_) +
               held(order_) + held(keys_) + held(lambda_) + held(dLambda_);
    for (int d = 0; d < 3; ++d)
        b += held(x_[d]) + held(xNext_[d]) + held(v_[d]);
    b += grid_.memoryBytes() + pressure_.memoryBytes() + held(faces_);
    b +=
        held(colliders_) + held(freeColliders_) + held(chunkColliderStart_) + held(chunkColliders_);
    b += held(chunkContacts_) + held(chunkFree_);
    for (const auto& c : chunkContacts_)
        b += held(c);
    b += held(contacts_);
    if (pool_) b += pool_->memoryBytes();
    return b;
}

} // namespace vx
