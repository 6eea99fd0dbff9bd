#Controller rumble on the desktop goes through SDL's game-controller support.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
    target_link_libraries(${target} PUBLIC PkgConfig::SDL2)
