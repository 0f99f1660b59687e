# Cross build for 32-bit x86 Linux (i686) with the GCC of Debian (package
# g++-i686-linux-gnu). The programs run under QEMU user emulation (package
# qemu-user), which also runs the tests under CTest: the machines this is
# built on run no 32-bit programs natively. `long double` is the x87's 80-bit
# format here, so the comparison of the arithmetic with the x87 unit runs too.
#
#   cmake -S . -B build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-linux-gnu.cmake
#
# GoogleTest has to be built for the target (Debian's libgtest-dev holds the
# host's libraries only): install it under a prefix of its own and name that
# prefix in SPHERE_TARGET_PREFIX; tools/cross-test.sh does so from
# /usr/src/googletest.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(_sphere_triple i686-linux-gnu)
set(_sphere_qemu_names qemu-i386 qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
