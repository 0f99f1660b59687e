# Configures the project as a newcomer without GoogleTest would (SPHERE_TESTS
# left at its default), then checks that the build holds nothing but the
# program, the libraries it is made of and the documents it installs: no test
# program, no benchmark peer, and no C compiler looked for.
#
#   cmake -DSOURCE=<project> -DBINARY=<scratch folder> -DGENERATOR=<generator>
#         -DCOMPILER=<C++ compiler> -P program_alone.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${BINARY})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  RESULT_VARIABLE result
  OUTPUT_VARIABLE configured
  ERROR_VARIABLE configured)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configure failed:\n${configured}")
endif()
if(NOT configured MATCHES "GoogleTest not found: building the program alone")
  message(FATAL_ERROR "the configure step did not say it builds the program alone:\n${configured}")
endif()

file(STRINGS ${BINARY}/CMakeCache.txt c_compiler REGEX "^CMAKE_C_COMPILER:")
if(c_compiler)
  message(FATAL_ERROR "the C language was enabled: ${c_compiler}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target help
  RESULT_VARIABLE result
  OUTPUT_VARIABLE help)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "listing the targets failed:\n${help}")
endif()
# Each target on a line of its own after "... "; files the generator can
# make one at a time (app/main.o and the like) hold a dot or a slash.
string(REGEX MATCHALL "\\.\\.\\. [^\n]+" lines "${help}")
set(targets)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\\.\\.\\. ([^ ]+).*" "\\1" target "${line}")
  if(NOT target MATCHES "[./]")
    list(APPEND targets ${target})
  endif()
endforeach()
# The generator's own targets, then the program, its manual page and change
# log, and its libraries.
set(allowed
  all clean depend edit_cache rebuild_cache install install/local install/strip
  list_install_components package package_source
  sphere sphere_docs sphere_app sphere_handler sphere_console sphere_failures sphere_number_text
  sphere_arithmetic sphere_platform sphere_platform_api sphere_name_codec sphere_compiler)
set(extra ${targets})
list(REMOVE_ITEM extra ${allowed})
if(extra)
  message(FATAL_ERROR "built beside the program without GoogleTest: ${extra}")
endif()
if(NOT "sphere" IN_LIST targets)
  message(FATAL_ERROR "the program is not among the targets: ${targets}")
endif()
message(STATUS "the program alone: ${targets}")
