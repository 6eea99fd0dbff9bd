# OpenGL 3.3 core through libepoxy; the window and its context through SDL2; PNG files through
# stb_image_write (Debian's libstb-dev, which also provides its implementation).
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(VX_GL_STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${target} PUBLIC PkgConfig::EPOXY PkgConfig::SDL2 PRIVATE PkgConfig::VX_GL_STB)
