# Cross build for 32-bit Windows, the program as a 32-bit x86 console
# process, with the MinGW-w64 GCC of Debian (package g++-mingw-w64-i686).
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
#
# Executables run under 32-bit Wine when CMake or CTest has to run one; on
# machines that cannot run 32-bit x86 code themselves, only once
# tools/install-cross.sh has handed i386 programs to qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR X86)
set(_sphere_mingw i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

find_program(_sphere_wine32 NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(_sphere_wine32)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${_sphere_wine32})
endif()
