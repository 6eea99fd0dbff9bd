vx_benchmark(assets_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/assets_bench.cpp DEPS vx_assets)
