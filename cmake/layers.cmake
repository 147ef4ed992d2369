# sorvane_layer(NAME [DIRS folder...] [FILES header...] [SOURCES source...]): a static library
# of a layer's sources (those of DIRS, less tests and programs, and SOURCES), compiled
# against an include root in the build folder that holds links to the layer's own folders
# and headers only. The source root is not among its include folders, so a header of a layer
# above is not found; the root comes to what links the layer, which may include it.
function(sorvane_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "DIRS;FILES;SOURCES")
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  set(sources ${layer_SOURCES})
  foreach(dir ${layer_DIRS})
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(FILTER found EXCLUDE REGEX "(_test|_main)\\.cpp$")
    list(APPEND sources ${found})
  endforeach()
  foreach(header ${layer_FILES})
    get_filename_component(parent ${root}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${root})
endfunction()
