# Installation and packages.
#
#   cmake --install build --prefix P    P/bin/sphere, P/share/man/man1/sphere.1.gz and
#                                       P/share/doc/sphere/ (copyright, changelog.gz);
#                                       P/bin/sphere.exe, P/README.md, P/LICENSE and
#                                       P/THIRD-PARTY-NOTICES.txt on Windows
#   cmake --build build --target package
#                                       sphere_<version>_<arch>.deb on Linux
#                                       (and with cpack -G RPM in the build folder
#                                       sphere-<version>-1.<arch>.rpm,
#                                       cmake/RpmPackage.cmake),
#                                       sphere-<version>-win64.zip (win32) on Windows,
#                                       and beside it the installer
#                                       sphere-<version>-win64.msi (win32)
#                                       (cmake/WindowsInstaller.cmake)
#
# The version is the project's (project() in the top-level CMakeLists.txt).
# The packages come out the same, byte for byte, from the same sources: their
# times are SOURCE_DATE_EPOCH, the time of the last commit when it is not set
# (cmake/PackageEpoch.cmake), and their modes do not depend on the umask.
# Included once, from the end of the top-level CMakeLists.txt.

include(GNUInstallDirs)

# The folders that an installation makes, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

install(TARGETS sphere RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(WIN32)
  # A Windows user unpacks the zip and finds the README, the licence and the
  # notices of the run-time libraries linked into the program beside bin/.
  include(${PROJECT_SOURCE_DIR}/cmake/WindowsNotices.cmake)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  if(SPHERE_NOTICES)
    install(FILES ${SPHERE_NOTICES} DESTINATION .)
  endif()
else()
  # The compilers' version strings (.comment) tell the user of the program
  # nothing: they are taken out of the installed program, after the strip of
  # an installation with --strip or of a package.
  if(CMAKE_OBJCOPY AND NOT APPLE)
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/sphere\"
                    COMMAND_ERROR_IS_FATAL ANY)")
  endif()
  # The manual page with the version filled in, and the package's documents:
  # the copyright note and the change log, which Debian wants in every
  # package. The page and the change log are installed compressed, gzip -9n,
  # so that the bytes carry no name and no time and the package comes out the
  # same from build to build.
  set(SPHERE_MAN_PAGE ${PROJECT_BINARY_DIR}/doc/sphere.1)
  configure_file(${PROJECT_SOURCE_DIR}/doc/sphere.1.in ${SPHERE_MAN_PAGE} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/doc/changelog ${PROJECT_BINARY_DIR}/doc/changelog COPYONLY)
  find_program(SPHERE_GZIP gzip)
  if(SPHERE_GZIP)
    add_custom_command(
      OUTPUT ${SPHERE_MAN_PAGE}.gz ${PROJECT_BINARY_DIR}/doc/changelog.gz
      COMMAND ${SPHERE_GZIP} -9 -n -k -f ${SPHERE_MAN_PAGE} ${PROJECT_BINARY_DIR}/doc/changelog
      DEPENDS ${SPHERE_MAN_PAGE} ${PROJECT_BINARY_DIR}/doc/changelog
      COMMENT "Compressing the manual page and the change log"
      VERBATIM)
    add_custom_target(sphere_docs ALL DEPENDS ${SPHERE_MAN_PAGE}.gz ${PROJECT_BINARY_DIR}/doc/changelog.gz)
    set(_sphere_suffix .gz)
  else()
    message(STATUS "gzip not found: the manual page and the change log are installed uncompressed")
    set(_sphere_suffix "")
  endif()
  install(FILES ${SPHERE_MAN_PAGE}${_sphere_suffix} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The copyright note with the full texts of the licences of what is linked
  # into the program (the project's LICENSE, and doc/licenses/: verbatim
  # copies, which their licences allow): each line of a text indented by one blank and each empty line
  # (or one that holds only a form feed) written " .", as the copyright
  # format has them, in place of its line " @SPHERE_LICENSE_<name>@".
  file(READ ${PROJECT_SOURCE_DIR}/doc/copyright _sphere_copyright)
  string(ASCII 12 _sphere_form_feed)
  foreach(_sphere_licence Expat LGPL-2.1 GPL-3 GCC-exception-3.1)
    if(_sphere_licence STREQUAL "Expat")
      # The project's own: LICENSE from its permission notice on.
      file(READ ${PROJECT_SOURCE_DIR}/LICENSE _sphere_text)
      string(FIND "${_sphere_text}" "Permission is hereby granted" _sphere_notice)
      if(_sphere_notice LESS 0)
        message(FATAL_ERROR "LICENSE holds no permission notice")
      endif()
      string(SUBSTRING "${_sphere_text}" ${_sphere_notice} -1 _sphere_text)
    else()
      file(READ ${PROJECT_SOURCE_DIR}/doc/licenses/${_sphere_licence} _sphere_text)
    endif()
    string(REGEX REPLACE "[ \t${_sphere_form_feed}\r]+\n" "\n" _sphere_text "${_sphere_text}")
    string(REGEX REPLACE "^\n+" "" _sphere_text "${_sphere_text}")
    string(REGEX REPLACE "\n+$" "" _sphere_text "${_sphere_text}")
    string(REPLACE "\n\n" "\n.\n" _sphere_text "${_sphere_text}")
    string(REPLACE "\n\n" "\n.\n" _sphere_text "${_sphere_text}")
    string(REPLACE "\n" "\n " _sphere_text " ${_sphere_text}")
    string(REPLACE " @SPHERE_LICENSE_${_sphere_licence}@" "${_sphere_text}" _sphere_copyright
           "${_sphere_copyright}")
  endforeach()
  if(_sphere_copyright MATCHES "@SPHERE_LICENSE_")
    message(FATAL_ERROR "doc/copyright names a licence text that doc/licenses/ does not hold")
  endif()
  # Written only when it changes, so that a new configure run leaves it be.
  set(_sphere_written "")
  if(EXISTS ${PROJECT_BINARY_DIR}/doc/copyright)
    file(READ ${PROJECT_BINARY_DIR}/doc/copyright _sphere_written)
  endif()
  if(NOT _sphere_written STREQUAL _sphere_copyright)
    file(WRITE ${PROJECT_BINARY_DIR}/doc/copyright "${_sphere_copyright}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/doc/copyright ${PROJECT_SOURCE_DIR}/LICENSE
               ${PROJECT_SOURCE_DIR}/doc/licenses/LGPL-2.1
               ${PROJECT_SOURCE_DIR}/doc/licenses/GPL-3
               ${PROJECT_SOURCE_DIR}/doc/licenses/GCC-exception-3.1)
  install(FILES ${PROJECT_BINARY_DIR}/doc/changelog${_sphere_suffix} ${PROJECT_BINARY_DIR}/doc/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Lintian's overrides belong in the Debian package only: a component of
  # their own that a plain cmake --install leaves out.
  install(FILES ${PROJECT_SOURCE_DIR}/doc/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME sphere
          COMPONENT debian EXCLUDE_FROM_ALL)
endif()

# --- CPack ---

set(CPACK_PACKAGE_NAME sphere)
set(CPACK_PACKAGE_VENDOR "sphere developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "volume and surface of a sphere from its radius")
# The long description, one line of the control file for each line here.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "sphere asks for the radius of a sphere, reads it, prints the radius, the"
  "volume and the surface with two decimals each, and waits for Enter."
  "Its arithmetic is 80-bit extended precision done in software and its"
  "number conversions are its own, so it writes the same bytes on every"
  "platform. A number it cannot read, a result beyond the range of a double"
  "or a failed read or write ends the run with a two-line report on standard"
  "error and exit status 1.")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
# The time of every file in a package, read when CPack runs.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageEpoch.cmake)
set(CPACK_SPHERE_SOURCE_DIR ${PROJECT_SOURCE_DIR})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # The zip's entries in the order of their names, whatever order the file
  # system lists them in.
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    set(CPACK_SPHERE_PYTHON ${Python3_EXECUTABLE})
    set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/SortedZip.cmake)
  else()
    message(WARNING "python3 not found: the zip's entries are in the order the file system "
                    "lists them, which differs from machine to machine")
  endif()
  # The installer, made from the zip's files once the zip is made. Without
  # wixl, msibuild or faketime the package target makes the zip alone.
  find_program(SPHERE_WIXL wixl)
  find_program(SPHERE_MSIBUILD msibuild)
  find_program(SPHERE_FAKETIME faketime)
  if(SPHERE_WIXL AND SPHERE_MSIBUILD AND SPHERE_FAKETIME)
    set(CPACK_SPHERE_WIXL ${SPHERE_WIXL})
    set(CPACK_SPHERE_MSIBUILD ${SPHERE_MSIBUILD})
    set(CPACK_SPHERE_FAKETIME ${SPHERE_FAKETIME})
    list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/WindowsInstaller.cmake)
  else()
    message(WARNING "wixl, msibuild or faketime not found (Debian packages wixl, msitools and "
                    "faketime): the package target makes no Windows installer")
  endif()
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)

  set(SPHERE_PACKAGE_MAINTAINER "sphere developers <sphere@example.org>"
      CACHE STRING "The Maintainer field of the Debian package")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SPHERE_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # sphere_<version>_<arch>.deb
  # One package that holds the default component and the Debian one.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL Unspecified debian)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The program is linked statically: it depends on no other package.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  # The archive's member modes, whatever the umask.
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebMemberModes.cmake)

  # Built-Using: the source packages whose code the static link copies into
  # the program (Debian Policy 7.8), at the versions installed on the build
  # machine: those of the C library and of GCC's run-time libraries, found
  # where the compiler finds them (libc6-dev: glibc; libstdc++-12-dev and
  # libgcc-12-dev: gcc-12; for a cross compiler libc6-dev-arm64-cross:
  # cross-toolchain-base, and gcc-12-cross).
  find_program(SPHERE_DPKG_QUERY dpkg-query)
  set(_sphere_built_using "")
  set(_sphere_built_using_missing "dpkg-query not found")
  if(SPHERE_DPKG_QUERY)
    set(_sphere_built_using_missing "")
    foreach(_sphere_archive libc.a libstdc++.a libgcc.a libgcc_eh.a)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_sphere_archive}
                      OUTPUT_VARIABLE _sphere_path OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT IS_ABSOLUTE "${_sphere_path}" OR NOT EXISTS "${_sphere_path}")
        set(_sphere_built_using_missing "the compiler finds no ${_sphere_archive}")
        break()
      endif()
      # dpkg knows a file by the path its package installed it under, which
      # may go through a symbolic link (/lib -> usr/lib): the path as the
      # compiler gives it, then its real path.
      file(REAL_PATH "${_sphere_path}" _sphere_real_path)
      set(_sphere_owner "")
      foreach(_sphere_candidate IN ITEMS "${_sphere_path}" "${_sphere_real_path}")
        execute_process(COMMAND ${SPHERE_DPKG_QUERY} --search "${_sphere_candidate}"
                        OUTPUT_VARIABLE _sphere_owner ERROR_QUIET
                        RESULT_VARIABLE _sphere_result OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(_sphere_result EQUAL 0)
          break()
        endif()
        set(_sphere_owner "")
      endforeach()
      # "libc6-dev:amd64: /usr/lib/x86_64-linux-gnu/libc.a": one owner.
      if(NOT _sphere_owner MATCHES "^([^ ,:]+)(:[^ ,:]+)?: [^\n]*$")
        set(_sphere_built_using_missing "no one package owns ${_sphere_path}")
        break()
      endif()
      execute_process(COMMAND ${SPHERE_DPKG_QUERY} --show
                              "--showformat=\${source:Package} (= \${source:Version})"
                              "${CMAKE_MATCH_1}${CMAKE_MATCH_2}"
                      OUTPUT_VARIABLE _sphere_source RESULT_VARIABLE _sphere_result
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT _sphere_result EQUAL 0 OR NOT _sphere_source MATCHES "^[a-z0-9][a-z0-9.+-]+ \\(= [^ ()]+\\)$")
        set(_sphere_built_using_missing "no source package known for ${CMAKE_MATCH_1}")
        break()
      endif()
      if(NOT _sphere_source IN_LIST _sphere_built_using)
        list(APPEND _sphere_built_using "${_sphere_source}")
      endif()
    endforeach()
  endif()
  if(_sphere_built_using_missing STREQUAL "")
    list(JOIN _sphere_built_using ", " _sphere_built_using)
    message(STATUS "Debian package: Built-Using: ${_sphere_built_using}")
    # CPack writes no Built-Using field of its own. It writes the Source
    # field as it is given, on a line of its own: the field goes in on the
    # line after it. The source package's name is the package's own. (The
    # package tests read both fields back.)
    set(CPACK_DEBIAN_PACKAGE_SOURCE "sphere\nBuilt-Using: ${_sphere_built_using}")
  else()
    message(WARNING "The Debian package names no Built-Using: ${_sphere_built_using_missing}")
  endif()

  # The architecture is the target's, not that of the machine that runs
  # CPack: a cross build for aarch64 gives an arm64 package. The toolchain
  # files of the table's targets set it (cmake/targets.txt); the processor
  # names it for another cross build.
  if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(_sphere_deb_arch ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
  elseif(CMAKE_CROSSCOMPILING)
    set(_sphere_processor ${CMAKE_SYSTEM_PROCESSOR})
    string(TOLOWER "${_sphere_processor}" _sphere_processor)
    if(_sphere_processor MATCHES "^(x86_64|amd64)$")
      set(_sphere_deb_arch amd64)
    elseif(_sphere_processor MATCHES "^(aarch64|arm64)$")
      set(_sphere_deb_arch arm64)
    elseif(_sphere_processor MATCHES "^i[3-6]86$")
      set(_sphere_deb_arch i386)
    elseif(_sphere_processor MATCHES "^arm")
      set(_sphere_deb_arch armhf)
    elseif(_sphere_processor MATCHES "^(ppc|powerpc)$")
      set(_sphere_deb_arch powerpc)
    elseif(_sphere_processor MATCHES "^(ppc64le|powerpc64le)$")
      set(_sphere_deb_arch ppc64el)
    elseif(_sphere_processor MATCHES "^(riscv64|s390x)$")
      set(_sphere_deb_arch ${_sphere_processor})
    else()
      message(FATAL_ERROR "No Debian architecture known for processor "
                          "'${CMAKE_SYSTEM_PROCESSOR}'; set CPACK_DEBIAN_PACKAGE_ARCHITECTURE")
    endif()
  else()
    find_program(SPHERE_DPKG dpkg)
    if(SPHERE_DPKG)
      execute_process(COMMAND ${SPHERE_DPKG} --print-architecture
                      OUTPUT_VARIABLE _sphere_deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
  endif()
  if(_sphere_deb_arch AND NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${_sphere_deb_arch})
  endif()

  # The RPM package from the same installation (cpack -G RPM).
  include(${PROJECT_SOURCE_DIR}/cmake/RpmPackage.cmake)
else()
  set(CPACK_GENERATOR TGZ)
endif()

include(CPack)
