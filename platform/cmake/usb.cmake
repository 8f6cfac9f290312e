# USB printers without a usblp node are claimed through libusb-1.0.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
target_link_libraries(tessel_platform PRIVATE PkgConfig::LIBUSB)
