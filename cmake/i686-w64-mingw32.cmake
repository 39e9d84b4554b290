# 32-bit Windows build with Debian's MinGW-w64 cross compiler, posix thread
# model: GoogleTest and std::thread need it. Qt 5 for the target comes from
# CMAKE_PREFIX_PATH (dvp.sh builds it into its cache).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Tests and test discovery run the Windows binaries here under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../windows/wine-run)
# The driver DLL carries its C++ runtime: a host's own libstdc++-6.dll may be
# older than the one GCC 12 links against, or of the other thread model. Qt
# stays a DLL (its import libraries are plain archives, which -static keeps).
# Executables share the runtime DLLs of the Qt they link: a second, static
# copy of winpthread beside Qt's crashes some of them at exit.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
