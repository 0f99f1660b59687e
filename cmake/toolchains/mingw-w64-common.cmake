# The common part of the Windows cross builds with Debian's MinGW-w64 GCC,
# included by each target's toolchain file after it has set
# CMAKE_SYSTEM_PROCESSOR and _sphere_mingw (the MinGW-w64 target triple).
# The POSIX-threads flavour of the compiler is preferred; the Win32-threads
# one does as well, since the program runs a single thread.
set(CMAKE_SYSTEM_NAME Windows)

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

# The runtime libraries are linked statically, so the .exe needs no DLL
# beside it.
#
# The image is marked for address-space layout randomisation (--dynamicbase,
# which keeps the relocations the loader needs for it) and for a
# non-executable stack and heap (--nxcompat); a 64-bit image may be placed
# anywhere in the 64-bit address space (--high-entropy-va). The linker of
# Debian 12 does all of this by default; the flags say so for older ones.
# No link time in the header (--no-insert-timestamp): the same sources give
# the same bytes.
set(_sphere_mingw_link_flags -static -static-libgcc -static-libstdc++ -Wl,--dynamicbase -Wl,--nxcompat)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "AMD64")
  list(APPEND _sphere_mingw_link_flags -Wl,--high-entropy-va)
endif()
list(APPEND _sphere_mingw_link_flags -Wl,--no-insert-timestamp)
list(JOIN _sphere_mingw_link_flags " " CMAKE_EXE_LINKER_FLAGS_INIT)
