# One library a layer, one folder a library, each library seeing only the
# headers of the layers below it.
#
# sphere_layer(NAME FOLDER <folder> HEADERS <public headers>
#              [SOURCES <sources>] [DEPENDS <layers>] [OBJECT])
#
# Every header and source of a layer lies directly in its folder (named
# relative to it here), and no folder holds two layers: the configure step
# stops on either. A top-level folder (the first part of FOLDER) holds one
# layer, or layers that lie next to each other: a layer whose DEPENDS reach
# down into another top-level folder and from there back into its own is
# refused too, so that the structure the includes draw between the top-level
# folders has no arrow running back up. The public headers are linked into a view of the layer's
# own in the build tree (layers/<name>/<folder>/<header>), and that view is
# the layer's only include directory: a source sees its own layer's public
# headers and, through DEPENDS, those of the layers below, and nothing else.
# Private headers are included by their bare name, which finds them only
# from their own folder, so neither a higher layer's header nor another
# library's private header compiles. A layer without sources is an interface
# library.
#
# OBJECT makes the layer an object library, linked whole into what uses it:
# the form of an implementation of which each target has one (declared under
# the target's condition, each in a folder of its own, under one name), and in
# whose place the tests link a fake.
function(sphere_layer name)
  cmake_parse_arguments(LAYER "OBJECT" "FOLDER" "HEADERS;SOURCES;DEPENDS" ${ARGN})
  if(NOT LAYER_FOLDER)
    message(FATAL_ERROR "sphere_layer(${name}): a layer names its FOLDER")
  endif()
  get_property(owner GLOBAL PROPERTY SPHERE_LAYER_OF_${LAYER_FOLDER})
  if(owner)
    message(FATAL_ERROR
      "sphere_layer(${name}): ${LAYER_FOLDER}/ already holds the layer ${owner}; one folder, one library")
  endif()
  set_property(GLOBAL PROPERTY SPHERE_LAYER_OF_${LAYER_FOLDER} ${name})

  # The top-level folders below this layer: those of its DEPENDS and of
  # everything below them. A way down that leaves the layer's own top-level
  # folder must not lead back into it.
  string(REGEX REPLACE "/.*" "" top ${LAYER_FOLDER})
  set(below)
  foreach(dependency IN LISTS LAYER_DEPENDS)
    get_property(dependency_top GLOBAL PROPERTY SPHERE_TOP_FOLDER_OF_${dependency})
    get_property(dependency_below GLOBAL PROPERTY SPHERE_FOLDERS_BELOW_${dependency})
    if(NOT dependency_top)
      continue()
    endif()
    if(NOT dependency_top STREQUAL top AND top IN_LIST dependency_below)
      message(FATAL_ERROR
        "sphere_layer(${name}): ${top}/ would lie both above and below ${dependency_top}/ "
        "(through ${dependency}); a folder holds one layer, or layers next to each other")
    endif()
    list(APPEND below ${dependency_top} ${dependency_below})
  endforeach()
  list(REMOVE_DUPLICATES below)
  set_property(GLOBAL PROPERTY SPHERE_TOP_FOLDER_OF_${name} ${top})
  set_property(GLOBAL PROPERTY SPHERE_FOLDERS_BELOW_${name} ${below})

  set(sources)
  foreach(file IN LISTS LAYER_HEADERS LAYER_SOURCES)
    if(file MATCHES "/" OR NOT EXISTS ${PROJECT_SOURCE_DIR}/${LAYER_FOLDER}/${file})
      message(FATAL_ERROR
        "sphere_layer(${name}): ${file} is not a file of ${LAYER_FOLDER}/; a library's files lie in its own folder")
    endif()
  endforeach()
  foreach(file IN LISTS LAYER_SOURCES)
    list(APPEND sources ${LAYER_FOLDER}/${file})
  endforeach()

  set(view ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${view}/${LAYER_FOLDER})
  foreach(header IN LISTS LAYER_HEADERS)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${LAYER_FOLDER}/${header}
         ${view}/${LAYER_FOLDER}/${header} SYMBOLIC)
  endforeach()
  if(sources)
    if(LAYER_OBJECT)
      add_library(${name} OBJECT ${sources})
    else()
      add_library(${name} STATIC ${sources})
    endif()
    target_include_directories(${name} PUBLIC ${view})
    target_link_libraries(${name} PUBLIC ${LAYER_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${view})
    target_link_libraries(${name} INTERFACE ${LAYER_DEPENDS})
  endif()
  set_property(GLOBAL APPEND PROPERTY SPHERE_LAYERS ${name})
endfunction()
