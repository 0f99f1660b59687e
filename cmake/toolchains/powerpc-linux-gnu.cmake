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
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(_sphere_triple powerpc-linux-gnu)
set(_sphere_qemu_names qemu-ppc qemu-ppc-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
