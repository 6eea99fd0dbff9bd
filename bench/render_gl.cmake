vx_benchmark(bench_render_gl SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_gl_bench.cpp DEPS vx_render_gl)
target_compile_definitions(bench_render_gl PRIVATE VX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
