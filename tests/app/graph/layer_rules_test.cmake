# cmake -P: configures a small tree of libraries (one per layer, made with sorv_add_library) once
# with only lawful links, then once per forbidden link; each forbidden link must stop the configure
# with its message, and the lawful tree must configure and show each library only its own folder.
#   -DSORV_CMAKE_DIR=<the project's cmake/>  -DSORV_WORK_DIR=<an empty folder to write into>
if(NOT SORV_CMAKE_DIR OR NOT SORV_WORK_DIR)
  message(FATAL_ERROR "set SORV_CMAKE_DIR and SORV_WORK_DIR")
endif()
set(tree ${SORV_WORK_DIR}/tree)
file(REMOVE_RECURSE ${SORV_WORK_DIR})

# The tree: platform <- store (core) <- screens/library <- app, and the controls' style for the app.
file(WRITE ${tree}/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(LayerRules LANGUAGES C)
list(APPEND CMAKE_MODULE_PATH ${SORV_CMAKE_DIR})
include(SorvLibrary)
include(SorvLibraryGraph)
add_library(Qt6::QuickControls2 INTERFACE IMPORTED)
add_library(quick_helper INTERFACE)
foreach(area platform store screens/library app)
  add_subdirectory(src/${area})
endforeach()
target_link_libraries(lib_store PUBLIC lib_platform)
target_link_libraries(lib_library PUBLIC lib_store)
target_link_libraries(lib_app PUBLIC lib_library Qt6::QuickControls2)
string(REPLACE "," ";" extra_links "${EXTRA_LINKS}")
foreach(link IN LISTS extra_links)
  string(REPLACE ">" ";" link "${link}")
  list(GET link 0 from)
  list(GET link 1 to)
  # A private link counts as much as a public one.
  get_target_property(type ${from} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${from} INTERFACE ${to})
  else()
    target_link_libraries(${from} PRIVATE ${to})
  endif()
endforeach()
sorv_check_library_graph()
foreach(lib lib_platform lib_store lib_library lib_app)
  get_target_property(dirs ${lib} INTERFACE_INCLUDE_DIRECTORIES)
  message(STATUS "include ${lib}: ${dirs}")
endforeach()
]=])
foreach(area platform store screens/library app)
  get_filename_component(name ${area} NAME)
  file(WRITE ${tree}/src/${area}/CMakeLists.txt "sorv_add_library(lib_${name} ${name}.c)\n")
  file(WRITE ${tree}/src/${area}/${name}.c "int ${name}_value(void) { return 0; }\n")
  file(WRITE ${tree}/src/${area}/${name}.h "int ${name}_value(void);\n")
endforeach()

function(configure out_result out_text)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${tree} -B ${SORV_WORK_DIR}/build -DSORV_CMAKE_DIR=${SORV_CMAKE_DIR} ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${output}${errors}" PARENT_SCOPE)
endfunction()

# The lawful tree configures, and each library's include path is one folder of its own holding
# the library's folder under its src/ name.
configure(result text -DEXTRA_LINKS=)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lawful links: the configure failed:\n${text}")
endif()
foreach(area platform store screens/library app)
  get_filename_component(name ${area} NAME)
  string(REGEX MATCH "include lib_${name}: [^\n]*" line "${text}")
  string(REPLACE "include lib_${name}: " "" dir "${line}")
  list(LENGTH dir count)
  if(NOT count EQUAL 1 OR NOT EXISTS ${dir}/${area}/${name}.h OR dir MATCHES "/src$")
    message(FATAL_ERROR "lib_${name}: include path [${dir}] is not one folder showing only ${area}/")
  endif()
  foreach(other platform store screens/library app)
    get_filename_component(other_name ${other} NAME)
    if(NOT other STREQUAL area AND EXISTS ${dir}/${other}/${other_name}.h)
      message(FATAL_ERROR "lib_${name}: include path [${dir}] shows ${other}/ too")
    endif()
  endforeach()
endforeach()

# Each forbidden link (from>to, several joined by commas), and the words its refusal must carry.
set(cases
  "platform links a core area|lib_platform>lib_store|lib_platform, in the platform, links lib_store, in a core area"
  "platform links a screen|lib_platform>lib_library|lib_platform, in the platform, links lib_library, in a screen"
  "platform links the app|lib_platform>lib_app|lib_platform, in the platform, links lib_app, in the app"
  "core area links a screen|lib_store>lib_library|lib_store, in a core area (store), links lib_library, in a screen (screens/library)"
  "core area links the app|lib_store>lib_app|lib_store, in a core area (store), links lib_app, in the app"
  "screen links the app|lib_library>lib_app|lib_library, in a screen (screens/library), links lib_app, in the app"
  "core area links the root types|lib_store>Qt6::QuickControls2|lib_store, in a core area (store), links Qt6::QuickControls2"
  "screen reaches the root types through a helper|lib_library>quick_helper,quick_helper>Qt6::QuickControls2|lib_library, in a screen (screens/library), links Qt6::QuickControls2"
)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 links)
  list(GET fields 2 expected)
  configure(result text -DEXTRA_LINKS=${links})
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
