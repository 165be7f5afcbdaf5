# sorv_add_library(<name> <sources...>): a static library of the app, linked into the `sorv`
# executable automatically. Its include path shows only its own folder: `#include "audio/x.h"`
# finds src/audio/x.h for the libraries of src/audio and for whoever links one of them, and for
# nobody else. Each folder gets a folder of its own in the build tree holding one link, named as
# the folder is under src/ (`audio` or `screens/library`), to the real one.
# sorv_add_library(<name> INTERFACE) makes a library of headers only, on the same terms.
function(sorv_add_library name)
  if(ARGV1 STREQUAL "INTERFACE")
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  else()
    add_library(${name} STATIC ${ARGN})
    set(scope PUBLIC)
  endif()
  file(RELATIVE_PATH area ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  if(area STREQUAL "" OR area MATCHES "^\\.\\.")
    message(FATAL_ERROR "sorv_add_library(${name}) is for the folders under src/")
  endif()
  string(REPLACE "/" "-" flat ${area})
  set(root ${PROJECT_BINARY_DIR}/include/${flat})
  if(NOT IS_SYMLINK ${root}/${area})
    get_filename_component(parent ${root}/${area} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${area} SYMBOLIC)
  endif()
  target_include_directories(${name} ${scope} ${root})
  set_property(TARGET ${name} PROPERTY SORV_AREA ${area})
  set_property(GLOBAL APPEND PROPERTY SORV_APP_LIBS ${name})
endfunction()

# sorv_library_area(<name> <area>): the layer check counts the library in <area> rather than in its
# folder's (a library whose files sit with the code that uses it most, but which is another layer's).
function(sorv_library_area name area)
  set_property(TARGET ${name} PROPERTY SORV_AREA ${area})
endfunction()

# sorv_include_parts(): includes every *.cmake file of the current folder, in name order.
# Folders that several pieces of work share (src/store, src/audio, tests/store …) keep one
# <piece>.cmake per piece, so each piece declares its own targets.
macro(sorv_include_parts)
  file(GLOB _sorv_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _sorv_parts)
  foreach(_sorv_part ${_sorv_parts})
    include(${_sorv_part})
  endforeach()
endmacro()

# sorv_add_qml(<files...>): QML files of an area, added to the app's one QML module "Sorv".
# The module is flat: every file is reachable as qrc:/Sorv/<FileName>.qml whatever its folder.
function(sorv_add_qml)
  foreach(file ${ARGN})
    get_filename_component(abs ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY SORV_QML_FILES ${abs})
  endforeach()
endfunction()
