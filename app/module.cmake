# The desktop loop and screenshots draw through the OpenGL backend; window events come from SDL.
target_link_libraries(${target} PUBLIC vx_render_gl vx_desktop)
# Linked whole like the game's own layers, so the executable gets them once.
set_property(GLOBAL APPEND PROPERTY VX_DEPS_${target} vx_render_gl vx_desktop)
