# PNG decoding comes from Debian's stb library (libstb-dev), so no module compiles the decoder
# itself and two users of it cannot clash at link time.
pkg_check_modules(VX_STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${target} PUBLIC PkgConfig::VX_STB)
