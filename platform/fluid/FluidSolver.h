#pragma once

#include "platform/core/Color.h"
#include "platform/core/Vector.h"
#include "platform/fluid/FluidBuffer.h"
#include "platform/fluid/FluidContact.h"
#include "platform/fluid/FluidGrid.h"
#include "platform/fluid/FluidPressureGrid.h"
#include "platform/fluid/FluidSettings.h"
#include "platform/fluid/FluidShape.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vx {

class FluidThreadPool;

// A collider as the solver sees it, in the solver's space.
struct FluidColliderDef {
    FluidShape shape;
    FluidPose pose;
    float friction = 0.2f;
    // Share of the normal speed kept when a particle bounces off, 0..1.
    float restitution = 0.0f;
};

// Density of the particles as they are now, relative to the rest density.
struct FluidDensityStats {
    int particles = 0;
    // Largest and mean compression, max(0, density / rest - 1).
    float maxError = 0;
    float meanError = 0;
    float maxDensityRatio = 0;
};

// Position-based incompressible particle fluid: with the grid pressure solve, first a
// projection of the predicted flow on a grid of kernel-sized cells over the whole fluid; then
// density constraints solved by relaxed Jacobi iterations with accumulated, non-negative
// pressure multipliers, short-range artificial pressure and a minimum pair distance against
// clustering, XSPH viscosity and cohesion; colliders with friction, restitution and swept
// contact.
// Particles are addressed by a stable solver index; the solver works on a cell-sorted copy.
class FluidSolver {
public:
    explicit FluidSolver(const FluidSettings& settings = {});
    ~FluidSolver();
    FluidSolver(const FluidSolver&) = delete;
    FluidSolver& operator=(const FluidSolver&) = delete;

    const FluidSettings& settings() const { return settings_; }
    // Refuses invalid settings with one log line and keeps the previous ones. The capacity
    // may grow; it may shrink only down to the highest live index.
    bool setSettings(const FluidSettings& settings);
    int threadCount() const;
    float kernelRadius() const { return h_; }
    float maxSpeed() const;

    // Particles. emit returns the solver index, or nothing when the capacity is exhausted.
    std::optional<int> emit(Vector3 position, Vector3 velocity = {}, Color colour = Color::white());
    // Out of range or already dead: nothing happens.
    bool kill(int index);
    bool isActive(int index) const {
        return index >= 0 && index < capacity() && active_[index] != 0;
    }
    int activeCount() const { return activeCount_; }
    int capacity() const { return static_cast<int>(positions_.size()); }
    // By solver index. The position's fourth component carries the density ratio the
    // particle ended the last step with (0 until its first step), which the grid solve reads;
    // with a warm start the velocity's carries the pressure multiplier. Writing 0 in either
    // clears it.
    // Written values are used by the next step (a moved particle keeps its velocity).
    std::span<Vector4> positions() { return positions_; }
    std::span<const Vector4> positions() const { return positions_; }
    std::span<Vector4> startPositions() { return startPositions_; }
    std::span<const Vector4> startPositions() const { return startPositions_; }
    std::span<Vector4> velocities() { return velocities_; }
    std::span<const Vector4> velocities() const { return velocities_; }
    // Eight bits a channel: what a drop is drawn with, at a quarter of the memory of floats.
    std::span<Color32> colors() { return colors_; }
    std::span<const Color32> colors() const { return colors_; }
    std::span<const uint8_t> activeFlags() const { return active_; }

    // Colliders. Handles are small indices, reused after removal.
    int addCollider(const FluidColliderDef& def);
    bool removeCollider(int handle);
    bool hasCollider(int handle) const;
    // The pose the collider reaches at the end of the next step (it moves linearly over it).
    bool setColliderPose(int handle, const FluidPose& pose);
    // Places the collider without sweeping (no push on the particles it jumps over).
    bool teleportCollider(int handle, const FluidPose& pose);
    bool setColliderMaterial(int handle, float friction, float restitution);
    bool setColliderShape(int handle, const FluidShape& shape);

    // Advances by dt (split into the settings' substeps) and then raises the collision event
    // on the calling thread. A non-positive or non-finite dt is refused with one log line.
    bool step(float dt);
    // The same in two parts, for a loop that steps several systems before any event.
    bool simulate(float dt);
    void raiseCollisionEvent();

    // Pairs within contact range after the last step, in a deterministic order.
    const std::vector<FluidContact>& contacts() const { return contacts_; }
    using CollisionEvent = FluidEvent<const FluidSolver&, const std::vector<FluidContact>&>;
    CollisionEvent& collisionEvent() { return collisionEvent_; }

    // Measures density at the current positions (rebuilds the neighbour grid).
    FluidDensityStats measureDensity();
    // Bytes held by the solver for particles, grid and scratch.
    size_t memoryBytes() const;
    // Iterations the grid pressure solve took in the last substep (0 when it did not run).
    int pressureIterations() const { return pressureIterations_; }

private:
    struct Collider;

    void derive();
    // Whether the settings run the separate correction passes (the Jacobi mode, more than one
    // iteration or a warm start), the only users of xNext_ and lambda_.
    bool correctionBuffers() const;
    void allocate(int capacity);
    void prepareOrder();
    void substep(float dt, float t0, float t1, bool last);
    template <int D> void passes(float dt, bool last, bool grid);
    void buildGrid(float dt, bool predict);
    void prepareColliders(float t0, float t1, float dt);
    void prepareChunkColliders();
    // keepRatio: each particle's density ratio goes to the fourth component of its position.
    template <int D> void densityPass(bool measure, bool keepRatio = false);
    // Grid pressure: moves the particles so that the predicted flow no longer compresses the
    // fluid and what compression it started with is undone, over the whole fluid at once.
    template <int D> void pressurePass(float dt);
    // Sorts the empty cells beside the fluid cells into air and solid.
    void classifyCells(int dims);
    // The pressure cell of the neighbour grid's cell c: the sort key its particles share.
    uint32_t fluidCell(int c) const { return keys_[grid_.cellBegin(c)]; }
    bool insideCollider(uint32_t key) const;
    template <int D> void correctionPass(bool last, float dt);
    template <int D> void velocityPass(float dt, bool last);
    // The last correction and the velocity pass in one sweep: the smoothing and cohesion
    // read the positions and velocities before the correction, and the density ratio a
    // particle ends with is the one the last density pass measured.
    template <int D> void finalPass(float dt, bool last);
    // Keeps one particle out of the chunk's colliders; a is its substep start position.
    // Inline (FluidSolverDetail.h): most particles leave through the chunk's free box.
    inline void collide(int chunk, Vector3 a, Vector3& b, float dt);
    void collideNear(int chunk, Vector3 a, Vector3& b, float dt);
    // How far beyond a collider's swept bounds collide and gatherContacts still test it.
    Vector3 collideSlack() const {
        return {settings_.spacing, settings_.spacing, settings_.spacing};
    }
    // Whether p lies inside the chunk's free box.
    inline bool inFreeBox(int chunk, Vector3 p) const;
    void gatherContacts(int chunk, int k, Vector3 x, Vector3& v, Vector3 vOld, float dt, bool last);
    void release(int index);
    bool inOrder(int index) const { return (inOrder_[index >> 6] >> (index & 63)) & 1; }
    void setInOrder(int index, bool in) {
        const uint64_t bit = uint64_t(1) << (index & 63);
        inOrder_[index >> 6] = in ? inOrder_[index >> 6] | bit : inOrder_[index >> 6] & ~bit;
    }
    float wallDensity(float gap) const;
    // What the chunk's colliders add to the density ratio of a particle at x.
    float wallShare(int chunk, Vector3 x) const;

    FluidSettings settings_;
    bool twoD_ = true;
    // Kernel radius, poly6 / spiky normalisations and rest-configuration sums.
    float h_ = 0, h2_ = 0, poly_ = 0, spiky_ = 0, invRest_ = 0, lambdaScale_ = 0;
    float epsilon_ = 0, invWq_ = 0, invNeighbours_ = 0;
    float lastDt_ = 0;
    // Share of the carried multipliers the current substep starts from.
    float warm_ = 0;

    // By solver index.
    FluidBuffer<Vector4> positions_, startPositions_, velocities_;
    FluidBuffer<Color32> colors_;
    std::vector<uint8_t> active_;
    // One bit a particle: whether it is in the sorted order.
    std::vector<uint64_t> inOrder_;
    std::vector<int32_t> freeList_, pendingFree_;
    // Emitted since the last step and not yet in the sorted order, and killed since then.
    int pendingEmits_ = 0, pendingKills_ = 0;
    int highWater_ = 0;
    int activeCount_ = 0;
    bool dispatching_ = false;

    // By sorted position: particle state of the substep.
    int n_ = 0;
    FluidBuffer<int32_t> order_;
    FluidBuffer<uint32_t> keys_;
    FluidBuffer<float> x_[3], xNext_[3], v_[3];
    // Empty when only the grid solve and one fused pass run (see correctionBuffers()).
    FluidBuffer<float> lambda_, dLambda_;
    // Density the colliders stand in for, as if the fluid went on through them (grid solve
    // only): without it a particle at a wall counts too few neighbours and the wall layers
    // pack closer than the rest before the solve sees any compression. Set, it rides in the
    // fourth component of positions_ from the grid solve to the velocity pass (the density
    // ratio it holds otherwise is read only before).
    bool useWall_ = false;
    static constexpr int WallSamples = 32;
    // By gap to the surface, 0 .. kernel radius.
    float wallTable_[WallSamples + 2] = {};
    // How far the last grid build moved a particle at most to predict its position.
    float predictedMove_ = 0;
    FluidGrid grid_;
    // The neighbour grid's cells: the key origin in cells (less the border) and size with the
    // border; clamped when the fluid spread too far for 32-bit keys.
    int64_t cellLo_[3] = {};
    int cellDims_[3] = {1, 1, 1};
    bool cellsClamped_ = false;

    FluidPressureGrid pressure_;
    // Pressure cells: their width and the cell number of the grid's corner along each axis.
    float pressureCell_ = 0;
    int64_t pressureOrigin_[3] = {};
    // Per cell, for its lower face along each axis: flow sums, then displacements.
    FluidScratchBuffer<float> faces_;
    int pressureIterations_ = 0;

    std::vector<Collider> colliders_;
    std::vector<int32_t> freeColliders_;
    // Per work chunk: indices into colliders_ of those that can touch its particles.
    std::vector<int32_t> chunkColliderStart_, chunkColliders_;
    // Per work chunk, lower then upper corner: a box that none of its colliders' bounds as
    // collide and gatherContacts test them (swept, inflated, with slack) reach.
    std::vector<float> chunkFree_;
    std::vector<std::vector<FluidContact>> chunkContacts_;
    std::vector<FluidContact> contacts_;
    CollisionEvent collisionEvent_;

    std::unique_ptr<FluidThreadPool> pool_;
};

} // namespace vx
