# Cross build for 32-bit Windows, the program as a 32-bit x86 console
# process, with the MinGW-w64 GCC of Debian (package g++-mingw-w64-i686).
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
#
# The machines this is built on cannot run 32-bit x86 code (and so no 32-bit
# Wine): the program is built and its headers checked, and no emulator is
# named.
set(CMAKE_SYSTEM_PROCESSOR X86)
set(_sphere_mingw i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
