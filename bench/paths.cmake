vx_benchmark(bench_paths SOURCES ${CMAKE_CURRENT_LIST_DIR}/paths_bench.cpp DEPS vx_paths)
