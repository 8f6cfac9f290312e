# The font enumeration service lists installed families through fontconfig,
# which it loads at run time when fonts are first listed (so programs that
# never list fonts do not load it): only its headers are needed to build.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FONTCONFIG REQUIRED fontconfig)
target_include_directories(tessel_platform PRIVATE ${FONTCONFIG_INCLUDE_DIRS})
target_compile_options(tessel_platform PRIVATE ${FONTCONFIG_CFLAGS_OTHER})
