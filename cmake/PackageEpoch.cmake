# Included by CPack before it makes a package (CPACK_PROJECT_CONFIG_FILE).
# CPack gives every file in a package, and the package's own headers, the
# time SOURCE_DATE_EPOCH (seconds since 1970) when it is set; without it they
# carry the build's times and a package differs from build to build. When it
# is not set, the time of the last commit of the sources is taken, so the
# same commit gives the same package.

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(_sphere_git git)
  set(_sphere_epoch "")
  if(_sphere_git)
    execute_process(COMMAND ${_sphere_git} -C ${CPACK_SPHERE_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE _sphere_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE _sphere_git_result)
  endif()
  if(_sphere_epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${_sphere_epoch})
  else()
    message(STATUS "SOURCE_DATE_EPOCH is not set and the sources are no git work tree: "
                   "the package carries the build's times")
  endif()
endif()

# A zip keeps each file's time as a date and time of day in the local time
# zone: the packages are made in UTC, so that the time zone of the machine
# that builds them does not show in their bytes.
set(ENV{TZ} UTC0)
