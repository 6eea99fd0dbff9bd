# Bullet underneath the physics layer. Its headers are system headers so their warnings stay
# out of our build, and only this library's sources include them.
pkg_check_modules(VX_BULLET REQUIRED IMPORTED_TARGET bullet)
target_include_directories(${target} SYSTEM PRIVATE ${VX_BULLET_INCLUDE_DIRS})
target_link_libraries(${target} PRIVATE PkgConfig::VX_BULLET)
