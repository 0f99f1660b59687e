# Cross build for 32-bit Windows, the program as a 32-bit x86 console
# process, with the MinGW-w64 GCC of Debian (package g++-mingw-w64-i686).
# The POSIX-threads flavour is preferred; the Win32-threads one does as well,
# since the program runs a single thread.
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
#
# The runtime libraries are linked statically, so the .exe needs no DLL
# beside it. The machines this is built on cannot run 32-bit x86 code (and so
# no 32-bit Wine): the program is built and its headers checked, and no
# emulator is named.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)

set(_sphere_mingw i686-w64-mingw32)
find_program(_sphere_mingw_cxx NAMES ${_sphere_mingw}-g++-posix ${_sphere_mingw}-g++-win32
                                     ${_sphere_mingw}-g++ REQUIRED)
find_program(_sphere_mingw_cc NAMES ${_sphere_mingw}-gcc-posix ${_sphere_mingw}-gcc-win32
                                    ${_sphere_mingw}-gcc REQUIRED)
set(CMAKE_CXX_COMPILER ${_sphere_mingw_cxx})
set(CMAKE_C_COMPILER ${_sphere_mingw_cc})
set(CMAKE_RC_COMPILER ${_sphere_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_sphere_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
