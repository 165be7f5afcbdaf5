# How C++ sources are grouped into compiler units. Every unit of the project parses much the same Qt
# headers and instantiates the same templates, most of a small unit's time; a unit holding several
# sources pays for that once. CMake's own unity build includes each source by its absolute path, so a
# fresh clone elsewhere never hits the compiler cache; these units include their sources by their
# path from the build folder.
#
# Sources sharing a unit see each other's file-local names (anonymous namespaces, statics, `using`
# declarations, macros), so those names must differ between the sources of one library or test
# program. GCC takes an included source for a header, where a class using an anonymous-namespace
# type draws a warning meant for real headers; it is switched off for grouped targets.
#
#   SORV_UNIT_BATCH  sources per unit of the app's libraries (sorv_add_library): 0 compiles each
#                    source alone (a quicker rebuild after an edit of one file, at the cost of a
#                    slower build of many)
set(SORV_UNIT_BATCH 8 CACHE STRING "Sources per compiler unit of the app's libraries (0: one each)")

# _sorv_write_unit(<target> <unit file name> <sources...>): writes the unit into the target's build
# folder, adds it to the target and takes the sources out of its compiled ones.
function(_sorv_write_unit target name)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(content "// Sources of ${target} compiled as one unit (cmake/SorvUnits.cmake).\n")
  foreach(source ${ARGN})
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    file(RELATIVE_PATH relative "${binary_dir}" "${path}")
    string(APPEND content "#include \"${relative}\"\n")
  endforeach()
  set(unit "${binary_dir}/${name}")
  file(CONFIGURE OUTPUT "${unit}" CONTENT "${content}" @ONLY)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE "${unit}")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endfunction()

# sorv_compile_as_one(<target>): compiles the target's C++ sources as one unit (test programs).
function(sorv_compile_as_one target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS 2)
    return()
  endif()
  _sorv_write_unit(${target} ${target}_as_one.cpp ${sources})
endfunction()

# sorv_compile_in_batches(<target> <sources...>): compiles the given C++ sources of the target in
# units of SORV_UNIT_BATCH sources each, in the order given (neighbours in a list are mostly related
# and share their headers).
function(sorv_compile_in_batches target)
  set(sources ${ARGN})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(SORV_UNIT_BATCH LESS 2 OR count LESS 2)
    return()
  endif()
  set(index 0)
  while(sources)
    list(LENGTH sources left)
    if(left GREATER SORV_UNIT_BATCH)
      list(SUBLIST sources 0 ${SORV_UNIT_BATCH} batch)
      list(SUBLIST sources ${SORV_UNIT_BATCH} -1 sources)
    else()
      set(batch ${sources})
      set(sources "")
    endif()
    list(LENGTH batch size)
    if(size GREATER 1)
      _sorv_write_unit(${target} ${target}_batch${index}.cpp ${batch})
    endif()
    math(EXPR index "${index} + 1")
  endwhile()
endfunction()
