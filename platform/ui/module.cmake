# Glyph metrics and bitmaps come from FreeType (Debian's libfreetype-dev).
find_package(Freetype REQUIRED)
target_link_libraries(${target} PUBLIC Freetype::Freetype)
