vx_benchmark(fluid_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fluid_bench.cpp DEPS vx_fluid)
vx_benchmark(fluid_step_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fluid_step_bench.cpp DEPS vx_fluid)
vx_benchmark(fluid_pressure_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fluid_pressure_bench.cpp DEPS vx_fluid)
vx_benchmark(fluid_pool_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fluid_pool_bench.cpp DEPS vx_fluid)
