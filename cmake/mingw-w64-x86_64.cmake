# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads
# variant, which has std::thread):
#   cmake -S windows -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ONDOLIN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ONDOLIN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ONDOLIN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ONDOLIN_MINGW_TRIPLET}-windres)

# Libraries and headers come from the cross root only, programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ONDOLIN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A prefix of Windows libraries named in CMAKE_PREFIX_PATH (such as the one
# scripts/build-windows-deps.sh makes) is a root of the search as well.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
# pkg-config reads the .pc files of those roots only, never the build machine's.
set(ONDOLIN_PKG_CONFIG_DIRS ${CMAKE_FIND_ROOT_PATH})
list(TRANSFORM ONDOLIN_PKG_CONFIG_DIRS APPEND /lib/pkgconfig)
list(JOIN ONDOLIN_PKG_CONFIG_DIRS : ONDOLIN_PKG_CONFIG_LIBDIR)
set(ENV{PKG_CONFIG_LIBDIR} "${ONDOLIN_PKG_CONFIG_LIBDIR}")
