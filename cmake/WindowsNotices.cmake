# THIRD-PARTY-NOTICES.txt of the Windows zip: the licences of the run-time
# code that the MinGW-w64 toolchain links into sphere.exe (the program is
# linked statically), taken from the copyright files of the toolchain's own
# Debian packages:
#
#   mingw-w64-<arch>-dev   the MinGW-w64 C run-time start-up code and
#                          libraries (libmingw32, libmingwex, the msvcrt
#                          import library) and winpthreads, which the C++
#                          library uses for its threads and thread-local data
#   gcc-mingw-w64-base     libgcc and libstdc++ (GPL-3+ with the GCC Runtime
#                          Library Exception 3.1)
#
# SPHERE_NOTICES is the file made, or empty when the copyright files are not
# found (a toolchain that is not Debian's); SPHERE_MINGW_COPYRIGHT_FILES names
# them for another toolchain. Included from cmake/Packaging.cmake.

string(REPLACE "_" "-" _sphere_mingw_arch "${CMAKE_SYSTEM_PROCESSOR}")
string(TOLOWER "${_sphere_mingw_arch}" _sphere_mingw_arch)
if(_sphere_mingw_arch STREQUAL "amd64")
  set(_sphere_mingw_arch x86-64)
elseif(_sphere_mingw_arch MATCHES "^(x86|i[3-6]86)$")
  set(_sphere_mingw_arch i686)
endif()
set(_sphere_mingw_copyrights
    /usr/share/doc/mingw-w64-${_sphere_mingw_arch}-dev/copyright
    /usr/share/doc/gcc-mingw-w64-base/copyright)
set(SPHERE_MINGW_COPYRIGHT_FILES "" CACHE STRING
    "The copyright files of the MinGW-w64 run-time libraries and GCC's (default: Debian's)")
if(SPHERE_MINGW_COPYRIGHT_FILES)
  set(_sphere_mingw_copyrights ${SPHERE_MINGW_COPYRIGHT_FILES})
endif()

set(SPHERE_NOTICES ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
foreach(_sphere_file ${_sphere_mingw_copyrights})
  if(NOT EXISTS ${_sphere_file})
    message(WARNING "${_sphere_file} not found: the Windows zip goes without its third-party "
                    "notices (set SPHERE_MINGW_COPYRIGHT_FILES)")
    set(SPHERE_NOTICES "")
    return()
  endif()
endforeach()

string(JOIN "\n" _sphere_notices
  "Third-party notices for sphere.exe"
  ""
  "sphere.exe is linked statically with run-time code of the MinGW-w64 GCC"
  "toolchain that built it:"
  ""
  " - the MinGW-w64 C run-time start-up code and library, and winpthreads,"
  "   the POSIX threads library for Windows that the C++ library uses"
  "   (mingw-w64 project; the licences below, from the first file);"
  " - libgcc and libstdc++ of GCC, under the GNU General Public License"
  "   version 3 or later with the GCC Runtime Library Exception 3.1 (the"
  "   second file)."
  ""
  "The licences follow as the toolchain's copyright files state them.")
foreach(_sphere_file ${_sphere_mingw_copyrights})
  file(READ ${_sphere_file} _sphere_text)
  get_filename_component(_sphere_package ${_sphere_file} DIRECTORY)
  get_filename_component(_sphere_package ${_sphere_package} NAME)
  string(APPEND _sphere_notices "\n\n"
         "========================================================================\n"
         "From ${_sphere_file} (Debian package ${_sphere_package})\n"
         "========================================================================\n"
         "\n" "${_sphere_text}")
endforeach()
# Written only when it changes, so that the package is not made again for
# nothing.
file(WRITE ${SPHERE_NOTICES}.new "${_sphere_notices}")
file(COPY_FILE ${SPHERE_NOTICES}.new ${SPHERE_NOTICES} ONLY_IF_DIFFERENT)
file(REMOVE ${SPHERE_NOTICES}.new)
