# Cross build for 64-bit Windows with the MinGW-w64 GCC of Debian
# (package g++-mingw-w64-x86-64). The POSIX-threads flavour is preferred; the
# Win32-threads one does as well, since the program runs a single thread.
#
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
#
# The runtime libraries are linked statically, so the .exe needs no DLL
# beside it and runs under Wine as it is.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(_sphere_mingw x86_64-w64-mingw32)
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

# Executables run under Wine when CMake or CTest has to run one.
find_program(_sphere_wine NAMES wine wine64)
if(_sphere_wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${_sphere_wine})
endif()
