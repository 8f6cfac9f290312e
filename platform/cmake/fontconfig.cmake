# The font enumeration service lists installed families through fontconfig.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(tessel_platform PUBLIC PkgConfig::FONTCONFIG)
