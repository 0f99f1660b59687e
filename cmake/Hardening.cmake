# The hardening flags of every GCC or Clang build that is not built with
# sanitizers (their run-time libraries bring checks of their own, and some of
# these flags get in their way):
#
#   -fstack-protector-strong   a canary in every function with an array or an
#                              address-taken local
#   -D_FORTIFY_SOURCE=2        the checked variants of the C library's string
#                              and memory functions (optimised builds: the
#                              checks need the optimiser's object sizes)
#   -fstack-clash-protection   stack probes, so a large frame cannot jump over
#                              the guard page
#   -fcf-protection            the x86 control-flow markers (IBT, shadow stack);
#                              in force only where every object linked in
#                              carries them, which Debian 12's static C
#                              library's do not (the README's list, which
#                              Package.HardeningClaims reads from the program)
#   -z relro -z now            ELF programs: the relocations are all resolved
#                              at start-up and their tables made read-only
#
# Each flag is tried on the compiler first and left out where the compiler or
# the target refuses it. Included from the top-level CMakeLists.txt before the
# first target.
#
# MinGW builds take none of the compiler's flags: the stack protector's and
# the checked functions' run-time support there is GCC's libssp, which seeds
# the canary from ADVAPI32.dll, and the Windows program imports from
# KERNEL32.dll and the C run-time library alone. The Windows linker's flags
# (dynamic base, NX, high-entropy addresses) are in the MinGW toolchain file.

if(MSVC)
  return()
endif()
if(MINGW)
  message(STATUS "Hardening: the Windows linker's flags only (see the MinGW toolchain file)")
  return()
endif()

# A sanitizer asked for with SPHERE_SANITIZE or in the flags.
string(TOUPPER "${CMAKE_BUILD_TYPE}" _sphere_hardening_type)
string(REGEX MATCH "-fsanitize=" _sphere_hardening_sanitize
       "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_sphere_hardening_type}} "
       "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${_sphere_hardening_type}}")
if(SPHERE_SANITIZE OR _sphere_hardening_sanitize)
  message(STATUS "Hardening: off in a build with sanitizers")
  return()
endif()

include(CheckCXXSourceCompiles)

# _sphere_try_hardening(VARIABLE COMPILE|LINK FLAG...): VARIABLE is true when
# a program compiles and links without a warning with FLAG... given to the
# compiler and the linker (COMPILE) or to the linker alone (LINK).
function(_sphere_try_hardening variable where)
  list(JOIN ARGN " " flags)
  set(CMAKE_REQUIRED_FLAGS "-Werror")
  if(where STREQUAL "COMPILE")
    string(APPEND CMAKE_REQUIRED_FLAGS " ${flags}")
  endif()
  set(CMAKE_REQUIRED_LINK_OPTIONS ${_sphere_hardening_link} ${ARGN})
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("#include <cstring>
int main(int argc, char** argv) { char buffer[64]; std::strcpy(buffer, argv[argc - 1]); return buffer[0]; }"
                            ${variable})
endfunction()

set(_sphere_hardening_used "")
set(_sphere_hardening_link "")
foreach(_sphere_flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "SPHERE_HAVE${_sphere_flag}" _sphere_variable)
  string(TOUPPER "${_sphere_variable}" _sphere_variable)
  _sphere_try_hardening(${_sphere_variable} COMPILE ${_sphere_flag})
  if(${_sphere_variable})
    add_compile_options(${_sphere_flag})
    # The protector's run-time support is a library of its own on some
    # targets: the link step has to hear of it too.
    add_link_options(${_sphere_flag})
    list(APPEND _sphere_hardening_link ${_sphere_flag})
    list(APPEND _sphere_hardening_used ${_sphere_flag})
  endif()
endforeach()

# A compiler that defines _FORTIFY_SOURCE on its own would warn about a
# redefinition: the definition is undone first.
_sphere_try_hardening(SPHERE_HAVE_FORTIFY_SOURCE COMPILE -O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
if(SPHERE_HAVE_FORTIFY_SOURCE)
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  list(APPEND _sphere_hardening_used "-D_FORTIFY_SOURCE=2 (optimised builds)")
endif()

if(NOT WIN32 AND NOT APPLE)
  _sphere_try_hardening(SPHERE_HAVE_RELRO_NOW LINK -Wl,-z,relro -Wl,-z,now)
  if(SPHERE_HAVE_RELRO_NOW)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
    list(APPEND _sphere_hardening_used "-z relro -z now")
  endif()
endif()

list(JOIN _sphere_hardening_used ", " _sphere_hardening_used)
message(STATUS "Hardening: ${_sphere_hardening_used}")
