# Reads the line of SPHERE_TARGET from the table of targets
# (cmake/targets.txt) into _sphere_system, _sphere_triple, _sphere_runs,
# _sphere_deb, _sphere_suites and _sphere_extended. Included by the toolchain
# files; run as a script (cmake -DSPHERE_TARGET=NAME -P target-row.cmake) it
# prints "triple runs deb", which tools/targets.sh check compares with the
# table as the shell reads it.
if(NOT SPHERE_TARGET)
  message(FATAL_ERROR "SPHERE_TARGET names no target of cmake/targets.txt "
                      "(cmake --list-presets lists a preset for each)")
endif()
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../targets.txt _sphere_lines)
set(_sphere_row "")
foreach(_sphere_line IN LISTS _sphere_lines)
  string(REGEX REPLACE "#.*" "" _sphere_line "${_sphere_line}")
  string(STRIP "${_sphere_line}" _sphere_line)
  string(REGEX REPLACE "[ \t]+" ";" _sphere_fields "${_sphere_line}")
  list(LENGTH _sphere_fields _sphere_count)
  if(_sphere_count EQUAL 10)
    list(GET _sphere_fields 0 _sphere_name)
    if(_sphere_name STREQUAL SPHERE_TARGET)
      set(_sphere_row ${_sphere_fields})
    endif()
  endif()
endforeach()
if(NOT _sphere_row)
  message(FATAL_ERROR "no target '${SPHERE_TARGET}' in cmake/targets.txt")
endif()
list(GET _sphere_row 1 _sphere_system)
list(GET _sphere_row 2 _sphere_triple)
list(GET _sphere_row 3 _sphere_runs)
list(GET _sphere_row 4 _sphere_deb)
list(GET _sphere_row 5 _sphere_suites)
list(GET _sphere_row 6 _sphere_extended)
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${_sphere_triple} ${_sphere_runs} ${_sphere_deb}")
endif()
