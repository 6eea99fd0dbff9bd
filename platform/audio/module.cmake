# SDL_mixer plays on the desktop device; stb_vorbis decodes Ogg Vorbis clips.
pkg_check_modules(SDL2MIXER REQUIRED IMPORTED_TARGET SDL2_mixer sdl2)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${target} PUBLIC PkgConfig::SDL2MIXER PRIVATE PkgConfig::STB)
