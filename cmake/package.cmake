# What cmake --install gives another build: the CMake package of the driver
# library, its pkg-config file, and the license and changes beside them.
include(CMakePackageConfigHelpers)

set(DVP_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/dvpdriver)

install(EXPORT dvpdriverTargets NAMESPACE dvpdriver:: DESTINATION ${DVP_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/dvpdriverConfig.cmake.in
  ${PROJECT_BINARY_DIR}/dvpdriverConfig.cmake
  INSTALL_DESTINATION ${DVP_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dvpdriverConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dvpdriverConfig.cmake
              ${PROJECT_BINARY_DIR}/dvpdriverConfigVersion.cmake
        DESTINATION ${DVP_PACKAGE_DIR})

# The prefix is found from the file's own place, so that an installation
# moved with cmake --install --prefix stays usable.
file(RELATIVE_PATH DVP_PC_PREFIX_FROM_PCFILEDIR
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" DVP_PC_PREFIX_FROM_PCFILEDIR "${DVP_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/dvpdriver.pc.in ${PROJECT_BINARY_DIR}/dvpdriver.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dvpdriver.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The version and the Qt major version the library is built with, beside
# dvp_driver.h, which refuses to compile against the other Qt. Builds with
# neither CMake nor pkg-config meet the refusal there. It stays out of the
# build tree's include path, so that the source tree's header compiles alone
# under either Qt.
configure_file(${CMAKE_CURRENT_LIST_DIR}/dvp_driver_config.h.in
  ${PROJECT_BINARY_DIR}/include/dvp_driver_config.h @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/include/dvp_driver_config.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

if(DVP_BUILD_MAN)
  include(${CMAKE_CURRENT_LIST_DIR}/man_pages.cmake)
  dvp_add_library_man_pages()
endif()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
              ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The complete small host the header and its manual pages point to.
install(FILES ${PROJECT_SOURCE_DIR}/examples/host/main.cpp
              ${PROJECT_SOURCE_DIR}/examples/host/CMakeLists.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/host)
