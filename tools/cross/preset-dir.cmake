# Prints the build folder of a configure preset of CMakePresets.json, the
# preset's own binaryDir or that of the preset it inherits from, with
# ${sourceDir} and ${presetName} filled in:
#
#   cmake -DPRESET=win64 -P tools/cross/preset-dir.cmake   (/path/to/build-win64)
#
# The cross scripts take their build folders from here, so that the folder
# names are written in the presets alone.
cmake_minimum_required(VERSION 3.20)
get_filename_component(_root ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
file(READ ${_root}/CMakePresets.json _json)
string(JSON _count LENGTH "${_json}" configurePresets)
math(EXPR _last "${_count} - 1")
set(_name ${PRESET})
set(_dir "")
while(NOT _dir)
  set(_found "")
  foreach(_i RANGE ${_last})
    string(JSON _this GET "${_json}" configurePresets ${_i} name)
    if(_this STREQUAL _name)
      set(_found ${_i})
    endif()
  endforeach()
  if(_found STREQUAL "")
    message(FATAL_ERROR "no configure preset '${_name}' in CMakePresets.json")
  endif()
  string(JSON _dir ERROR_VARIABLE _missing GET "${_json}" configurePresets ${_found} binaryDir)
  if(_missing)
    set(_dir "")
    set(_child ${_name})
    string(JSON _name ERROR_VARIABLE _missing GET "${_json}" configurePresets ${_found} inherits)
    if(_missing)
      message(FATAL_ERROR "configure preset '${_child}' names no binaryDir and inherits none")
    endif()
    # A list of presets to inherit from: the first one's binaryDir.
    if(_name MATCHES "^\\[")
      string(JSON _name GET "${_json}" configurePresets ${_found} inherits 0)
    endif()
  endif()
endwhile()
string(REPLACE "\${sourceDir}" "${_root}" _dir "${_dir}")
string(REPLACE "\${presetName}" "${PRESET}" _dir "${_dir}")
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${_dir}")
