# Cross build for 32-bit big-endian PowerPC Linux with the GCC of Debian
# (package g++-powerpc-linux-gnu); the programs run under QEMU user emulation
# (package qemu-user), which also runs the tests under CTest.
#
#   cmake -S . -B build-ppc -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/powerpc-linux-gnu.cmake
#
# GoogleTest has to be built for the target (Debian's libgtest-dev holds the
# host's libraries only): install it under a prefix of its own and name that
# prefix in SPHERE_TARGET_PREFIX; tools/cross-test.sh does so from
# /usr/src/googletest.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)

set(_sphere_triple powerpc-linux-gnu)
set(CMAKE_C_COMPILER ${_sphere_triple}-gcc)
set(CMAKE_CXX_COMPILER ${_sphere_triple}-g++)

# Libraries, headers and packages come from the target's roots only, so that
# none of the host's (such as its GoogleTest) is taken by mistake.
set(SPHERE_TARGET_PREFIX "" CACHE PATH "A prefix holding libraries built for the target")
set(CMAKE_FIND_ROOT_PATH /usr/${_sphere_triple} ${SPHERE_TARGET_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(_sphere_qemu NAMES qemu-ppc qemu-ppc-static)
if(_sphere_qemu)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${_sphere_qemu} -L /usr/${_sphere_triple})
endif()
