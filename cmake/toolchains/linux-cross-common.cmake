# The common part of the Linux cross builds, included by each target's
# toolchain file after it has set _sphere_triple (the GNU target triple) and
# _sphere_qemu_names (the QEMU user emulators that run its programs).
set(CMAKE_SYSTEM_NAME Linux)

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

find_program(_sphere_qemu NAMES ${_sphere_qemu_names})
if(_sphere_qemu)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${_sphere_qemu} -L /usr/${_sphere_triple})
endif()

# The stack is never executable: the program runs no code from it. (GCC for
# MIPS marks it executable by default, for the kernel's old emulation of
# floating-point branches on the stack.)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-z,noexecstack")
