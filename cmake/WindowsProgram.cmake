# What the Windows program says about itself: the version information and
# the application manifest (app/windows/, filled in from the project's
# version), and the image version in the PE header. Included from the
# top-level CMakeLists.txt after the sphere target, in Windows builds.

enable_language(RC)

set(SPHERE_RC_COMPANY "the sphere developers")
set(SPHERE_RC_DESCRIPTION "sphere - volume and surface of a sphere from its radius")
# The copyright line of the licence.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE SPHERE_RC_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT SPHERE_RC_COPYRIGHT)
  message(FATAL_ERROR "LICENSE holds no copyright line")
endif()
set(SPHERE_RC_VERSION4 "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(SPHERE_RC_MANIFEST ${PROJECT_BINARY_DIR}/windows/sphere.manifest)
configure_file(${PROJECT_SOURCE_DIR}/app/windows/sphere.manifest.in ${SPHERE_RC_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/app/windows/sphere.rc.in ${PROJECT_BINARY_DIR}/windows/sphere.rc @ONLY)
target_sources(sphere PRIVATE ${PROJECT_BINARY_DIR}/windows/sphere.rc)
# windres reads the manifest when it compiles the script.
set_source_files_properties(${PROJECT_BINARY_DIR}/windows/sphere.rc PROPERTIES OBJECT_DEPENDS
                                                                          ${SPHERE_RC_MANIFEST})

# The image version in the PE header. CMake passes the linker an image
# version of its own, from the target's VERSION property, after the link
# flags; the VERSION property would also rename the program in a cross build
# (sphere.exe-1.0 and a symbolic link), so the flag goes with the libraries,
# which come after CMake's.
target_link_libraries(sphere PRIVATE
  -Wl,--major-image-version,${PROJECT_VERSION_MAJOR},--minor-image-version,${PROJECT_VERSION_MINOR})
