# cmake -P: configures a small tree of libraries (one per layer, made with sorv_add_library) once
# with only lawful links, then once per forbidden link, per route around the check (an unreadable
# link, a library linked by its file or its objects, a link option, a link through a helper, an
# include path borrowed or leading into src/ however it is given or spelled, a QML import by path), or
# QML import of a module the file's library does not reach, however the import is written;
# each must stop the configure with its message, and the lawful tree must configure and show each
# library only its own folder.
#   -DSORV_CMAKE_DIR=<the project's cmake/>  -DSORV_WORK_DIR=<an empty folder to write into>
if(NOT SORV_CMAKE_DIR OR NOT SORV_WORK_DIR)
  message(FATAL_ERROR "set SORV_CMAKE_DIR and SORV_WORK_DIR")
endif()
set(tree ${SORV_WORK_DIR}/tree)
file(REMOVE_RECURSE ${SORV_WORK_DIR})

# The tree: the platform in two folders (base wrapping an audio server's client, files using it) <-
# store, canvas (core; canvas draws) <-
# screens/library, which hosts screens/share <- app, and the controls' style for the app; the store's
# and the library's QML modules, the library's file importing the store's module. Each case adds its
# own statements.
set(areas platform/base platform/files store canvas screens/library screens/share app)
file(WRITE ${tree}/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(LayerRules LANGUAGES C)
list(APPEND CMAKE_MODULE_PATH ${SORV_CMAKE_DIR})
include(SorvLibrary)
include(SorvLibraryGraph)
add_library(Qt6::QuickControls2 INTERFACE IMPORTED)
add_library(Qt6::Quick INTERFACE IMPORTED)
add_library(PkgConfig::jack INTERFACE IMPORTED)
sorv_platform_only(PkgConfig::jack)
add_library(quick_helper INTERFACE)
foreach(area platform/base platform/files store canvas screens/library screens/share app)
  add_subdirectory(src/${area})
endforeach()
# A private link counts as much as a public one.
function(link from to)
  get_target_property(type ${from} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${from} INTERFACE ${to})
  else()
    target_link_libraries(${from} PRIVATE ${to})
  endif()
endfunction()
target_link_libraries(lib_base PRIVATE PkgConfig::jack)
target_link_libraries(lib_files PUBLIC lib_base PkgConfig::jack)
target_link_libraries(lib_store PUBLIC lib_files)
target_link_libraries(lib_canvas PUBLIC lib_base Qt6::Quick)
target_link_libraries(lib_share PUBLIC lib_store)
target_link_libraries(lib_library PUBLIC lib_store lib_canvas lib_share Qt6::Quick)
target_link_libraries(lib_app PUBLIC lib_library Qt6::QuickControls2)
# Objects linked the way Qt links a library's compiled resources, read as a link to their library,
# and named again in a link option of the library's own.
add_library(lib_store_resources_1 OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/src/store/store.c)
target_link_libraries(lib_store PUBLIC
  "$<$<AND:$<BOOL:TRUE>>:$<TARGET_OBJECTS:$<TARGET_NAME:lib_store_resources_1>>>")
target_link_options(lib_store INTERFACE
  "$<$<AND:$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,STATIC_LIBRARY>>,$<BOOL:$<TARGET_PROPERTY:lib_store,TYPE>>>:$<TARGET_OBJECTS:$<TARGET_NAME:lib_store_resources_1>>>")
sorv_drawing_areas(canvas)
sorv_screen_hosts(library share)
sorv_declare_qml_module(lib_store Sorv.Store src/store/Status.qml)
sorv_declare_qml_module(lib_library Sorv.Library src/screens/library/Screen.qml)
include(${CMAKE_CURRENT_SOURCE_DIR}/case.cmake)
sorv_check_library_graph()
foreach(lib lib_base lib_files lib_store lib_canvas lib_library lib_share lib_app)
  get_target_property(dirs ${lib} INTERFACE_INCLUDE_DIRECTORIES)
  message(STATUS "include ${lib}: ${dirs}")
endforeach()
]=])
foreach(area IN LISTS areas)
  get_filename_component(name ${area} NAME)
  file(WRITE ${tree}/src/${area}/CMakeLists.txt "sorv_add_library(lib_${name} ${name}.c)\n")
  file(WRITE ${tree}/src/${area}/${name}.c "int ${name}_value(void) { return 0; }\n")
  file(WRITE ${tree}/src/${area}/${name}.h "int ${name}_value(void);\n")
endforeach()

file(WRITE ${tree}/src/store/Status.qml "import QtQuick\nItem {}\n")
file(WRITE ${tree}/src/screens/library/Screen.qml "import QtQuick\nimport Sorv.Store\nStatus {}\n")
# QML files the refused cases declare: a hosted screen's file importing its host, one importing a
# module nobody declares.
file(WRITE ${tree}/src/screens/share/Sheet.qml "import QtQuick\n  import Sorv.Library 1.0\nItem {}\n")
file(WRITE ${tree}/src/canvas/Strip.qml "import QtQuick\nimport Sorv.Nowhere\nItem {}\n")
# and one importing the library screen's module by its resource path.
file(WRITE ${tree}/src/screens/share/Card.qml "import QtQuick\nimport \"qrc:/qt-project.org/imports/Sorv/Library\"\nItem {}\n")
# A core area's files importing a screen's module as Qt's parser reads it too: after a `;` on one
# line, and with the module's name on the next line, spaced around its dot.
file(WRITE ${tree}/src/canvas/Semicolon.qml "import QtQuick; import Sorv.Library\nItem {}\n")
file(WRITE ${tree}/src/canvas/Spaced.qml "import QtQuick\nimport\n  Sorv .Library\nItem {}\n")

# Configures the tree with <code> as its case's statements.
function(configure out_result out_text code)
  file(WRITE ${tree}/case.cmake "${code}\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${tree} -B ${SORV_WORK_DIR}/build -DSORV_CMAKE_DIR=${SORV_CMAKE_DIR} ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${output}${errors}" PARENT_SCOPE)
endfunction()

# The lawful tree configures, and each library's include path is one folder of its own holding
# the library's folder under its src/ name.
configure(result text "")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lawful links: the configure failed:\n${text}")
endif()
foreach(area IN LISTS areas)
  get_filename_component(name ${area} NAME)
  string(REGEX MATCH "include lib_${name}: [^\n]*" line "${text}")
  string(REPLACE "include lib_${name}: " "" dir "${line}")
  list(LENGTH dir count)
  if(NOT count EQUAL 1 OR NOT EXISTS ${dir}/${area}/${name}.h OR dir MATCHES "/src$")
    message(FATAL_ERROR "lib_${name}: include path [${dir}] is not one folder showing only ${area}/")
  endif()
  foreach(other IN LISTS areas)
    get_filename_component(other_name ${other} NAME)
    if(NOT other STREQUAL area AND EXISTS ${dir}/${other}/${other_name}.h)
      message(FATAL_ERROR "lib_${name}: include path [${dir}] shows ${other}/ too")
    endif()
  endforeach()
endforeach()

# Each refused case (its statements, several joined by newlines), and the words its refusal must carry.
set(cases
  "platform links a core area|link(lib_base lib_store)|lib_base, in the platform, links lib_store, in a core area"
  "another platform folder links a core area|link(lib_files lib_store)|lib_files, in the platform, links lib_store, in a core area"
  "platform links a screen|link(lib_base lib_library)|lib_base, in the platform, links lib_library, in a screen"
  "platform links the app|link(lib_base lib_app)|lib_base, in the platform, links lib_app, in the app"
  "core area links a screen|link(lib_store lib_library)|lib_store, in a core area (store), links lib_library, in a screen (screens/library)"
  "core area links the app|link(lib_store lib_app)|lib_store, in a core area (store), links lib_app, in the app"
  "screen links the app|link(lib_library lib_app)|lib_library, in a screen (screens/library), links lib_app, in the app"
  "core area links the root types|link(lib_store Qt6::QuickControls2)|lib_store, in a core area (store), links Qt6::QuickControls2"
  "screen reaches the root types through a helper|link(lib_library quick_helper)\nlink(quick_helper Qt6::QuickControls2)|lib_library, in a screen (screens/library), links Qt6::QuickControls2"
  "link behind a generator expression|link(lib_base \"$<$<BOOL:1>:lib_store>\")|lib_base links $<$<BOOL:1>:lib_store>, which the layer check can't read"
  "include path borrowed from a library|target_include_directories(lib_app PRIVATE $<TARGET_PROPERTY:lib_share,INTERFACE_INCLUDE_DIRECTORIES>)|lib_app borrows lib_share's include path"
  "core area that doesn't draw links Qt Quick|link(lib_store Qt6::Quick)|lib_store, in a core area (store), links Qt6::Quick"
  "core area reaches Qt Quick through a drawing one|link(lib_store lib_canvas)|lib_store, in a core area (store), links Qt6::Quick"
  "hosted screen links its host|add_library(lib_library_base INTERFACE)\nset_property(TARGET lib_library_base PROPERTY SORV_AREA screens/library)\nlink(lib_share lib_library_base)|lib_share, in a screen (screens/share), links lib_library_base, in a screen (screens/library): a screen links another only where it hosts it"
  "screens declared to host each other|sorv_screen_hosts(share library)|Screens host each other: library -> share -> library"
  "QML file imports the module of a library its own does not link|sorv_declare_qml_module(lib_share Sorv.Share src/screens/share/Sheet.qml)|Sheet.qml, in Sorv.Share, imports Sorv.Library, the module of lib_library, which lib_share does not link"
  "include path written out into another area|target_include_directories(lib_base PRIVATE \${PROJECT_SOURCE_DIR}/src/store)|lib_base has the include path ${SORV_WORK_DIR}/tree/src/store, written out into"
  "include path of all of src/|target_include_directories(lib_store PUBLIC \${PROJECT_SOURCE_DIR}/src)|lib_store has the include path ${SORV_WORK_DIR}/tree/src, written out into"
  "include path into another area's folder of headers|target_include_directories(lib_store PRIVATE \${PROJECT_BINARY_DIR}/include/screens-library)|lib_store has the include path ${SORV_WORK_DIR}/build/include/screens-library, written out into"
  "link option naming a library's file|target_link_options(lib_base PUBLIC $<TARGET_FILE:lib_store>)|lib_base has the link option $<TARGET_FILE:lib_store>, which links a library past the layer check"
  "library linked by its file path|link(lib_base \${PROJECT_BINARY_DIR}/src/store/liblib_store.a)|lib_base links ${SORV_WORK_DIR}/build/src/store/liblib_store.a by its file"
  "library linked by its file name|link(lib_base -llib_store)|lib_base links -llib_store by its file"
  "another library's objects in a library's sources|target_sources(lib_base PRIVATE $<TARGET_OBJECTS:lib_store>)|lib_base, in the platform, links lib_store, in a core area (store)"
  "core area links what the platform wraps|link(lib_store PkgConfig::jack)|lib_store, in a core area (store), links PkgConfig::jack: only the platform links PkgConfig::jack"
  "QML file imports a module by its resource path|sorv_declare_qml_module(lib_share Sorv.Share src/screens/share/Card.qml)|Card.qml, in Sorv.Share, imports \"qrc:/qt-project.org/imports/Sorv/Library\" by its path"
  "include path climbing out of the library's folder|target_include_directories(lib_base PRIVATE \${PROJECT_SOURCE_DIR}/src/platform/base/../../store)|lib_base has the include path ${SORV_WORK_DIR}/tree/src/store, written out into"
  "platform library with a screen's folder on its include path by a relative path|set_property(TARGET lib_base APPEND PROPERTY INCLUDE_DIRECTORIES \${PROJECT_SOURCE_DIR}/src/platform/base/../../screens/library)|lib_base has the include path ${SORV_WORK_DIR}/tree/src/screens/library, written out into"
  "include path through a symbolic link in the library's folder|file(CREATE_LINK \${PROJECT_SOURCE_DIR}/src/store \${PROJECT_SOURCE_DIR}/src/platform/base/store_link SYMBOLIC)\ntarget_include_directories(lib_base PRIVATE \${PROJECT_SOURCE_DIR}/src/platform/base/store_link)|lib_base has the include path ${SORV_WORK_DIR}/tree/src/platform/base/store_link, written out into"
  "include path in a generator expression|target_include_directories(lib_base PRIVATE $<$<BOOL:1>:\${PROJECT_SOURCE_DIR}/src/store>)|lib_base has the include path $<$<BOOL:1>:${SORV_WORK_DIR}/tree/src/store>, which the layer check can't read"
  "include path given as a compile option|target_compile_options(lib_base PRIVATE -I\${PROJECT_SOURCE_DIR}/src/store)|lib_base has the include path ${SORV_WORK_DIR}/tree/src/store, written out into"
  "include path given as a source's compile option|set_property(SOURCE src/platform/base/base.c TARGET_DIRECTORY lib_base PROPERTY COMPILE_OPTIONS -isystem \${PROJECT_SOURCE_DIR}/src/store)|lib_base has the include path ${SORV_WORK_DIR}/tree/src/store, written out into"
  "platform library handed a screen's folder by a helper it links|add_library(base_helper INTERFACE)\ntarget_include_directories(base_helper INTERFACE \${PROJECT_SOURCE_DIR}/src/screens/library)\nlink(lib_base base_helper)|lib_base has the include path ${SORV_WORK_DIR}/tree/src/screens/library (from base_helper), written out into"
  "link its dependents make directly|set_property(TARGET lib_base PROPERTY INTERFACE_LINK_LIBRARIES_DIRECT lib_store)|lib_base, in the platform, links lib_store, in a core area (store)"
  "core area links a screen through a helper|add_library(canvas_helper INTERFACE)\nlink(canvas_helper lib_share)\nlink(lib_canvas canvas_helper)|lib_canvas, in a core area (canvas), links lib_share, in a screen (screens/share)"
  "core area's QML file imports a screen's module after a semicolon|sorv_declare_qml_module(lib_canvas Sorv.Canvas src/canvas/Semicolon.qml)|Semicolon.qml, in Sorv.Canvas, imports Sorv.Library, the module of lib_library, which lib_canvas does not link"
  "core area's QML file imports a screen's module named across lines|sorv_declare_qml_module(lib_canvas Sorv.Canvas src/canvas/Spaced.qml)|Spaced.qml, in Sorv.Canvas, imports Sorv.Library, the module of lib_library, which lib_canvas does not link"
  "QML file imports a module no library declares|sorv_declare_qml_module(lib_canvas Sorv.Canvas src/canvas/Strip.qml)|Strip.qml, in Sorv.Canvas, imports Sorv.Nowhere, which no library declares"
)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 code)
  list(GET fields 2 expected)
  configure(result text "${code}")
  if(result EQUAL 0)
    message(FATAL_ERROR "${name}: the configure passed")
  endif()
  string(REGEX REPLACE "[ \n]+" " " flat "${text}")
  string(FIND "${flat}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: the configure failed without \"${expected}\":\n${text}")
  endif()
endforeach()
message(STATUS "layer rules: all cases passed")
