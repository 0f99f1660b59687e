# Cross build for 64-bit ARM Linux with the GCC of Debian (package
# g++-aarch64-linux-gnu); the programs run under QEMU user emulation
# (package qemu-user), which also runs the tests under CTest.
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
#
# GoogleTest has to be built for the target (Debian's libgtest-dev holds the
# host's libraries only): install it under a prefix of its own and name that
# prefix in SPHERE_TARGET_PREFIX; tools/cross-test.sh does so from
# /usr/src/googletest.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(_sphere_triple aarch64-linux-gnu)
set(_sphere_qemu_names qemu-aarch64 qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
