# GoogleTest from the system, or built from a source tree with this build's
# own compiler (cross builds: Debian ships the source in /usr/src/googletest).
set(DVP_GTEST_SOURCE_DIR "" CACHE PATH "GoogleTest source tree to build instead of the system's")
if(DVP_GTEST_SOURCE_DIR)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${DVP_GTEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
