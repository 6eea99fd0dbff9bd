# Included by vx_module for vx_assets. nlohmann-json is header-only (Debian's
# nlohmann-json3-dev); the source tree's assets/ is the last place Resources looks.
target_compile_definitions(vx_assets PRIVATE VX_SOURCE_ASSETS="${CMAKE_SOURCE_DIR}/assets")
