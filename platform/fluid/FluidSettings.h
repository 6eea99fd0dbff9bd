#pragma once

#include "platform/core/Vector.h"

#include <string>

namespace vx {

enum class FluidDimension { Two, Three };

// How the density constraint is solved each substep.
enum class FluidPressure {
    // Relaxed Jacobi iterations only. Each carries pressure one kernel radius, so deep fluid
    // needs many iterations (or substeps) to hold its rest density.
    Jacobi,
    // First one pressure solve over the whole fluid on a grid of kernel-sized cells, whose
    // cost does not grow with the depth; then the iterations fix what is finer than a cell.
    Grid,
};

// Creation parameters of a particle fluid; every field has a working default.
struct FluidSettings {
    // Two: particles live in the solver's local XY plane (z is kept at 0).
    FluidDimension dimension = FluidDimension::Two;
    // Distance between particle centres at rest density; defines the rest configuration.
    float spacing = 0.075f;
    // Collision radius against colliders (the gap a particle keeps from a surface).
    float radius = 0.05f;
    // Kernel support radius as a multiple of the spacing.
    float kernelScale = 2.0f;
    // Mass density at rest (kg/m^3 in 3D, kg/m^2 in 2D); particle mass follows from it.
    float restDensity = 1000.0f;
    FluidPressure pressure = FluidPressure::Grid;
    // Density constraint iterations per substep (after the grid solve, if there is one).
    int iterations = 3;
    int substeps = 1;
    // Share of its last pressure multiplier each particle starts a substep with, 0 .. 0.6.
    // Deep fluid needs many iterations to hold its rest density, as each one carries pressure
    // only a kernel radius; carrying it over between substeps makes up some of that (0.5
    // halves the error at rest), at the cost of one more pass. Higher shares overshoot and
    // the fluid boils.
    float warmStart = 0.0f;
    // XSPH velocity smoothing, 0 (none) .. 1 (neighbourhood average).
    float viscosity = 0.02f;
    // Surface-tension-like attraction between neighbours, in m/s^2 at full strength.
    float cohesion = 0.5f;
    // Short-range repulsion against clustering, as a fraction of the rest-density stiffness.
    float artificialPressure = 0.002f;
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    // Fraction of velocity removed per second.
    float damping = 0.0f;
    // Speed limit in m/s; 0 means one spacing per substep.
    float maxSpeed = 0.0f;
    // Contacts are reported while the gap to a collider is below this distance.
    float contactOffset = 0.025f;
    int capacity = 4096;
    // Worker threads for the step, the calling thread included; 0 means one per core.
    int threadCount = 0;

    // Empty when valid, else what is wrong.
    std::string validate() const;
};

} // namespace vx
