# The RPM package of a Linux build, for Fedora, openSUSE and the other
# distributions of RPM, made by CPack's RPM generator from the same build and
# the same installation as the Debian package:
#
#   cpack -G RPM        (in the build folder) sphere-<version>-1.<arch>.rpm
#
# It holds the files of the Debian package but Lintian's overrides, owns
# /usr/share/doc/sphere and no other folder, and requires nothing: the
# program is linked statically. It comes out the same, byte for byte, from
# the same sources: its file times are SOURCE_DATE_EPOCH
# (cmake/PackageEpoch.cmake), which is also its build time, and its build
# host is a fixed name, not the machine's. rpmbuild's own steps after the
# installation (strip, build-id links, byte compilation) are left out: CPack
# has stripped the program already, with the target's tools.
# Included from cmake/Packaging.cmake for Linux builds.

# The architecture: the table's for its targets (the toolchain files set
# it, cmake/targets.txt), else the processor's name, which for a native
# build is uname -m, rpm's own name for it.
if(NOT CPACK_RPM_PACKAGE_ARCHITECTURE)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" CPACK_RPM_PACKAGE_ARCHITECTURE)
endif()

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)  # sphere-<version>-<release>.<arch>.rpm
set(CPACK_RPM_PACKAGE_RELEASE 1)
# RPM summaries start with a capital letter and do not repeat the name.
set(CPACK_RPM_PACKAGE_SUMMARY "Computes volume and surface area from a radius")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# The licences of what the program holds, as doc/copyright lists them for
# usr/bin/sphere: its own code and the parts of the C and C++ run-time
# libraries linked into it.
set(CPACK_RPM_PACKAGE_LICENSE
    "MIT AND LGPL-2.1-or-later AND GPL-3.0-or-later WITH GCC-exception-3.1")
set(CPACK_RPM_PACKAGE_GROUP "Applications/Engineering")
set(SPHERE_PACKAGE_URL "https://example.org/sphere"
    CACHE STRING "The home page named in the RPM package (its URL tag)")
set(CPACK_RPM_PACKAGE_URL "${SPHERE_PACKAGE_URL}")
# Statically linked: no library to require, and nothing to provide but the
# package's name.
set(CPACK_RPM_PACKAGE_AUTOREQPROV OFF)
# Installed where the files say, under /usr, never moved elsewhere.
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
set(CPACK_PACKAGE_RELOCATABLE OFF)
# The folders of the file system that the package installs into but does
# not own, beside those that CPack leaves out of its list by itself.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1)
# The copyright file, which holds the full text of every licence of the
# package (the project's LICENSE among them), is its licence file: rpm
# installs it even where the documentation is left out (rpm --excludedocs,
# as container images install), beside the program.
set(CPACK_RPM_USER_FILELIST "%license /usr/share/doc/sphere/copyright")
# In place of rpmbuild's steps after the installation into the build root:
# the times of the files made SOURCE_DATE_EPOCH (cmake/RpmFileTimes.sh).
set(CPACK_RPM_SPEC_INSTALL_POST "/bin/sh ${PROJECT_SOURCE_DIR}/cmake/RpmFileTimes.sh")
string(JOIN "\n" CPACK_RPM_SPEC_MORE_DEFINE
  "%define packager ${SPHERE_PACKAGE_MAINTAINER}"
  "%define _buildhost reproducible"
  "%define use_source_date_epoch_as_buildtime 1"
  "%define clamp_mtime_to_source_date_epoch 1"
  "%define _build_id_links none"
  "%define debug_package %{nil}")

# The change log in RPM's form, made from Debian's (doc/changelog): an entry
#
#   sphere (1.0.0) unstable; urgency=medium
#
#     * A change, which may go on
#       over several lines.
#
#    -- Name <address>  Tue, 15 Dec 2026 12:00:00 +0000
#
# becomes
#
#   * Tue Dec 15 2026 Name <address> - 1.0.0-1
#   - A change, which may go on
#     over several lines.
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/changelog _sphere_changelog_lines)
set(_sphere_rpm_changelog "")
set(_sphere_entry_version "")
set(_sphere_entry_changes "")
foreach(_sphere_line IN LISTS _sphere_changelog_lines)
  if(_sphere_line MATCHES "^sphere \\(([^)]+)\\) ")
    set(_sphere_entry_version ${CMAKE_MATCH_1})
    set(_sphere_entry_changes "")
  elseif(_sphere_line MATCHES "^  \\* (.*)$")
    string(APPEND _sphere_entry_changes "- ${CMAKE_MATCH_1}\n")
  elseif(_sphere_line MATCHES "^    (.*)$")
    string(APPEND _sphere_entry_changes "  ${CMAKE_MATCH_1}\n")
  elseif(_sphere_line MATCHES
         "^ -- (.+ <[^>]+>)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    if(_sphere_entry_version STREQUAL "")
      message(FATAL_ERROR "doc/changelog: a trailer line without its entry: ${_sphere_line}")
    endif()
    set(_sphere_day ${CMAKE_MATCH_3})
    if(_sphere_day LESS 10)
      set(_sphere_day "0${_sphere_day}")
    endif()
    string(APPEND _sphere_rpm_changelog
           "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${_sphere_day} ${CMAKE_MATCH_5} ${CMAKE_MATCH_1}"
           " - ${_sphere_entry_version}-${CPACK_RPM_PACKAGE_RELEASE}\n${_sphere_entry_changes}\n")
    set(_sphere_entry_version "")
  endif()
endforeach()
if(_sphere_rpm_changelog STREQUAL "")
  message(FATAL_ERROR "doc/changelog: no entry found for the RPM package's change log")
endif()
string(STRIP "${_sphere_rpm_changelog}" _sphere_rpm_changelog)
file(WRITE ${PROJECT_BINARY_DIR}/doc/rpm-changelog "${_sphere_rpm_changelog}\n")
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/doc/rpm-changelog)
