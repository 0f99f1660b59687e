# Cross build for a Linux target of the table (cmake/targets.txt) with the
# GCC of Debian (package g++-<triple>); the programs run under QEMU user
# emulation (package qemu-user), which also runs the tests under CTest. Each
# target has a preset (cmake --preset s390x); by hand:
#
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux.cmake -DSPHERE_TARGET=s390x
#
# GoogleTest has to be built for the target (Debian's libgtest-dev holds the
# host's libraries only): install it under a prefix of its own and name that
# prefix in SPHERE_TARGET_PREFIX; tools/cross/linux.sh does so from
# /usr/src/googletest.
include(${CMAKE_CURRENT_LIST_DIR}/target-row.cmake)
# The projects of CMake's own checks read the same line.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SPHERE_TARGET)
if(NOT _sphere_system STREQUAL "linux")
  message(FATAL_ERROR "'${SPHERE_TARGET}' is a ${_sphere_system} target, not a Linux one")
endif()
# The processor is the triple's first word (aarch64, i686, s390x...).
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${_sphere_triple})
if(NOT _sphere_deb STREQUAL "-")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${_sphere_deb})
endif()
set(_sphere_qemu_names ${_sphere_runs} ${_sphere_runs}-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
