# sorv_add_library(<name> <sources...>): a static library of the app, with src/ on its include
# path, linked into the `sorv` executable automatically.
function(sorv_add_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set_property(GLOBAL APPEND PROPERTY SORV_APP_LIBS ${name})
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
