vx_benchmark(bench_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/core_bench.cpp DEPS vx_core)
