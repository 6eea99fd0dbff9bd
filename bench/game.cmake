vx_benchmark(game_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_bench.cpp DEPS vx_app)
target_compile_definitions(game_bench PRIVATE VX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
