include(SorvUnits)
include(SorvQmlImports)

# sorv_add_library(<name> <sources...>): a static library of the app, linked into the `sorv`
# executable automatically. Its include path shows only its own folder: `#include "audio/x.h"`
# finds src/audio/x.h for the libraries of src/audio and for whoever links one of them, and for
# nobody else. Each folder gets a folder of its own in the build tree holding one link, named as
# the folder is under src/ (`audio` or `screens/library`), to the real one.
# Its sources compile a few to a unit (sorv_compile_in_batches, cmake/SorvUnits.cmake).
# sorv_add_library(<name> INTERFACE) makes a library of headers only, on the same terms.
function(sorv_add_library name)
  if(ARGV1 STREQUAL "INTERFACE")
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  else()
    add_library(${name} STATIC ${ARGN})
    sorv_compile_in_batches(${name} ${ARGN})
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
  set_property(TARGET ${name} PROPERTY SORV_INCLUDE_ROOT ${root})
  set_property(GLOBAL APPEND PROPERTY SORV_APP_LIBS ${name})
endfunction()

# sorv_include_parts(): includes every *.cmake file of the current folder, in name order.
# Folders that several pieces of work share (src/audio, tests/store …) keep one
# <piece>.cmake per piece, so each piece declares its own targets.
macro(sorv_include_parts)
  file(GLOB _sorv_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _sorv_parts)
  foreach(_sorv_part ${_sorv_parts})
    include(${_sorv_part})
  endforeach()
endmacro()

# sorv_add_qml_module(<library> URI <Sorv.Area> QML_FILES <files...>): the area's QML module on the
# area's QML library: its QML files and the C++ types of the library's sources that declare
# themselves to QML (QML_ELEMENT, QML_NAMED_ELEMENT, QML_SINGLETON, QML_UNCREATABLE, or a
# QML_FOREIGN declaration for a type of a library without QML). The module sits in the library's
# resources under qrc:/qt-project.org/imports/<Sorv/Area>/, a folder in every engine's import path
# in Qt 6.4, so an engine made anywhere (the app's, a test's) imports it with no set-up; its qmldir,
# QML files and type description are also copied to <build>/qml/<Sorv/Area>/ for qmllint. Qt makes
# a static plugin for it (<library>plugin) that registers the types when a file imports the module;
# every program linking the library links the plugin too (sorv_link_qml_plugins). The layer check
# reads each file's `import Sorv.…` lines: a file imports only its own module and the modules of
# the libraries its library links.
function(sorv_add_qml_module target)
  cmake_parse_arguments(arg "" "URI" "QML_FILES" ${ARGN})
  string(REPLACE "." "/" path ${arg_URI})
  # The modules its files import, which its types' properties may show too: qmllint reads their
  # type descriptions; and Qt Quick's, for the value types (color, font …).
  set(depends QtQuick)
  foreach(file ${arg_QML_FILES})
    get_filename_component(file ${file} ABSOLUTE)
    sorv_qml_imports(${file} imports paths)
    foreach(imported IN LISTS imports)
      if(NOT imported STREQUAL arg_URI)
        list(APPEND depends ${imported})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES depends)
  qt_add_qml_module(${target}
    URI ${arg_URI}
    VERSION 1.0
    RESOURCE_PREFIX /qt-project.org/imports
    OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${path}
    DEPENDENCIES ${depends}
    QML_FILES ${arg_QML_FILES}
  )
  sorv_compile_qml_cache_in_batches(${target})
  set_target_properties(${target} PROPERTIES SORV_QML_PLUGIN ${target}plugin)
  sorv_declare_qml_module(${target} ${arg_URI} ${arg_QML_FILES})
endfunction()

# sorv_qml_types_in(<library>): the library's QObject types are shown to QML by another library's
# module (QML_FOREIGN declarations), so their descriptions are extracted for its type registration.
# Called in the library's own folder; does nothing in builds without the app.
function(sorv_qml_types_in target)
  if(SORV_BUILD_APP)
    qt_extract_metatypes(${target})
  endif()
endfunction()

# sorv_declare_qml_module(<library> <uri> <files...>): what the layer check knows of a QML module: its
# URI and its files (sorv_add_qml_module calls it). Editing a file's imports configures again.
function(sorv_declare_qml_module target uri)
  set(files "")
  foreach(file ${ARGN})
    get_filename_component(abs ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND files ${abs})
  endforeach()
  set_target_properties(${target} PROPERTIES SORV_QML_URI ${uri} SORV_QML_FILES "${files}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
  set_property(GLOBAL APPEND PROPERTY SORV_QML_MODULES ${target})
endfunction()
