vx_benchmark(prefs_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/prefs_bench.cpp DEPS vx_prefs vx_data)
