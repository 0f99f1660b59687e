# Cross build for 64-bit Windows with the MinGW-w64 GCC of Debian
# (package g++-mingw-w64-x86-64).
#
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
#
# The .exe runs under Wine as it is.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(_sphere_mingw x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# Executables run under Wine when CMake or CTest has to run one: the 64-bit
# loader itself, since Debian's `wine` prefers the 32-bit loader (much
# slower here) when 32-bit Wine is installed.
find_program(_sphere_wine NAMES wine64 wine PATHS /usr/lib/wine)
if(_sphere_wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${_sphere_wine})
endif()
