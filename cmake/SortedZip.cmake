# Run by CPack after it has made a Windows build's zip (CPACK_POST_BUILD_SCRIPTS):
# puts the zip's entries in the order of their names (cmake/sorted_zip.py), so
# that the zip does not depend on the order in which the file system lists the
# folder CPack packed.
foreach(_sphere_package ${CPACK_PACKAGE_FILES})
  if(_sphere_package MATCHES "\\.zip$")
    execute_process(COMMAND ${CPACK_SPHERE_PYTHON} ${CPACK_SPHERE_SOURCE_DIR}/cmake/sorted_zip.py
                            ${_sphere_package}
                    RESULT_VARIABLE _sphere_result)
    if(NOT _sphere_result EQUAL 0)
      message(FATAL_ERROR "sorted_zip.py failed on ${_sphere_package} (${_sphere_result})")
    endif()
  endif()
endforeach()
