# Cross build for a Windows target of the table (cmake/targets.txt) with the
# MinGW-w64 GCC of Debian; each target has a preset (cmake --preset win64);
# by hand:
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/windows.cmake -DSPHERE_TARGET=win32
#
# Executables run under Wine when CMake or CTest has to run one: the 64-bit
# loader itself for a 64-bit program, since Debian's `wine` prefers the
# 32-bit loader (much slower here) when 32-bit Wine is installed; the 32-bit
# one for a 32-bit program, on machines that cannot run 32-bit x86 code
# themselves only once tools/install-cross.sh has handed i386 programs to
# qemu-i386.
include(${CMAKE_CURRENT_LIST_DIR}/target-row.cmake)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SPHERE_TARGET)
if(NOT _sphere_system STREQUAL "windows")
  message(FATAL_ERROR "'${SPHERE_TARGET}' is a ${_sphere_system} target, not a Windows one")
endif()
set(_sphere_mingw ${_sphere_triple})
if(_sphere_triple MATCHES "^x86_64-")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
  set(CMAKE_SYSTEM_PROCESSOR X86)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

if(_sphere_runs STREQUAL "wine64")
  find_program(_sphere_wine NAMES wine64 wine PATHS /usr/lib/wine)
else()
  find_program(_sphere_wine NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
endif()
if(_sphere_wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${_sphere_wine})
endif()
