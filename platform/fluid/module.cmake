# The neighbour loops use eight-lane vectors; build them for this machine's widest unit.
option(VX_FLUID_NATIVE "Build the fluid solver for the host processor" ON)
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-march=native VX_HAS_MARCH_NATIVE)
if(VX_FLUID_NATIVE AND VX_HAS_MARCH_NATIVE)
  target_compile_options(${target} PRIVATE -march=native)
endif()
