# Run by CPack after it has made a Debian package (CPACK_POST_BUILD_SCRIPTS).
# A .deb is an ar archive of three members, and CPack writes each member's
# mode into the archive as the file had it on disk, that is as the umask made
# it: 0664 under umask 002. Every member is set to 0644 here, as dpkg-deb
# writes them, so that the package does not depend on the umask.
#
# An ar archive is "!<arch>\n" followed by the members, each a header of 60
# ASCII bytes (the mode as octal text in bytes 40 to 47, the size in bytes 48
# to 57) and its data, padded to an even length.

foreach(_sphere_package ${CPACK_PACKAGE_FILES})
  if(NOT _sphere_package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE ${_sphere_package} _sphere_size)
  set(_sphere_offset 8)
  while(_sphere_offset LESS _sphere_size)
    file(READ ${_sphere_package} _sphere_header OFFSET ${_sphere_offset} LIMIT 60)
    string(SUBSTRING "${_sphere_header}" 40 8 _sphere_mode)
    string(SUBSTRING "${_sphere_header}" 48 10 _sphere_member_size)
    string(STRIP "${_sphere_member_size}" _sphere_member_size)
    if(NOT _sphere_member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${_sphere_package}: no ar member header at byte ${_sphere_offset}")
    endif()
    if(NOT _sphere_mode STREQUAL "100644  ")
      math(EXPR _sphere_mode_offset "${_sphere_offset} + 40")
      execute_process(
        COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=\"$2\" conv=notrunc status=none"
                sh ${_sphere_package} ${_sphere_mode_offset}
        COMMAND_ERROR_IS_FATAL ANY)
    endif()
    math(EXPR _sphere_offset
         "${_sphere_offset} + 60 + ${_sphere_member_size} + ${_sphere_member_size} % 2")
  endwhile()
endforeach()
