# One library a layer, each seeing only the headers of the layers below it.
#
# sphere_layer(NAME HEADERS <public headers> [SOURCES <sources>] [DEPENDS <layers>])
#
# The public headers of a layer are linked into a folder of its own in the
# build tree (layers/<name>/<folder>/<header>), and that folder is the layer's
# only include directory: a source sees its own layer's headers and, through
# DEPENDS, those of the layers below, and nothing else. An include of a
# higher layer's header (or of another folder's private header) fails to
# compile. Private headers are included by their bare name from their own
# folder. A layer without sources is an interface library.
function(sphere_layer name)
  cmake_parse_arguments(LAYER "" "" "HEADERS;SOURCES;DEPENDS" ${ARGN})
  set(view ${CMAKE_BINARY_DIR}/layers/${name})
  foreach(header IN LISTS LAYER_HEADERS)
    get_filename_component(folder ${view}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${view}/${header} SYMBOLIC)
  endforeach()
  if(LAYER_SOURCES)
    add_library(${name} STATIC ${LAYER_SOURCES})
    target_include_directories(${name} PUBLIC ${view})
    target_link_libraries(${name} PUBLIC ${LAYER_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${view})
    target_link_libraries(${name} INTERFACE ${LAYER_DEPENDS})
  endif()
  set_property(GLOBAL APPEND PROPERTY SPHERE_LAYERS ${name})
endfunction()
