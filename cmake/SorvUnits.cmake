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
# A library's moc output (AUTOMOC's mocs_compilation.cpp, every moc file of its headers) is one more
# unit that parses the headers its sources parse; it is compiled in the library's last unit instead.
#
#   SORV_UNIT_BATCH  sources per unit of the app's libraries (sorv_add_library): 0 compiles each
#                    source alone (a quicker rebuild after an edit of one file, at the cost of a
#                    slower build of many)
set(SORV_UNIT_BATCH 8 CACHE STRING "Sources per compiler unit of the app's libraries (0: one each)")

# _sorv_write_unit(<target> <unit file name> [WITH_MOCS] <sources...>): writes the unit into the
# target's build folder, adds it to the target and takes the sources out of its compiled ones. With
# WITH_MOCS the unit also compiles the target's moc output (when AUTOMOC is on for it), which is then
# not compiled on its own.
function(_sorv_write_unit target name)
  cmake_parse_arguments(arg "WITH_MOCS" "" "" ${ARGN})
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(content "// Sources of ${target} compiled as one unit (cmake/SorvUnits.cmake).\n")
  foreach(source ${arg_UNPARSED_ARGUMENTS})
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    file(RELATIVE_PATH relative "${binary_dir}" "${path}")
    string(APPEND content "#include \"${relative}\"\n")
  endforeach()
  get_target_property(automoc ${target} AUTOMOC)
  if(arg_WITH_MOCS AND automoc)
    # AUTOMOC writes it before any of the target's units compiles; the unit's depfile tracks it after.
    # A target that links no Qt gets no AUTOMOC step, hence no file.
    set(mocs "${target}_autogen/mocs_compilation.cpp")
    set_source_files_properties("${binary_dir}/${mocs}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    string(APPEND content "#if __has_include(\"${mocs}\")\n#include \"${mocs}\"\n#endif\n")
  endif()
  set(unit "${binary_dir}/${name}")
  file(CONFIGURE OUTPUT "${unit}" CONTENT "${content}" @ONLY)
  set_source_files_properties(${arg_UNPARSED_ARGUMENTS} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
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
# and share their headers). The last unit, even of a single source, takes the target's moc output.
function(sorv_compile_in_batches target)
  _sorv_write_batches(${target} batch WITH_MOCS ${ARGN})
endfunction()

# sorv_compile_qml_cache_in_batches(<target>): compiles the C++ that qmlcachegen makes of a QML
# module's files (one source for each file, each parsing Qt QML's headers) in units of
# SORV_UNIT_BATCH. Each file's code sits in a namespace named after the file. Called after
# qt_add_qml_module, which adds those sources to the target.
function(sorv_compile_qml_cache_in_batches target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "/\\.rcc/qmlcache/[^/]+_(qml|js|mjs)\\.cpp$")
  _sorv_write_batches(${target} qml_batch "" ${sources})
endfunction()

# _sorv_write_batches(<target> <unit name part> <WITH_MOCS or ""> <sources...>)
function(_sorv_write_batches target part mocs)
  set(sources ${ARGN})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(SORV_UNIT_BATCH LESS 2 OR NOT sources)
    return()
  endif()
  set(index 0)
  while(sources)
    list(LENGTH sources left)
    if(left GREATER SORV_UNIT_BATCH)
      list(SUBLIST sources 0 ${SORV_UNIT_BATCH} batch)
      list(SUBLIST sources ${SORV_UNIT_BATCH} -1 sources)
      _sorv_write_unit(${target} ${target}_${part}${index}.cpp ${batch})
    else()
      _sorv_write_unit(${target} ${target}_${part}${index}.cpp ${mocs} ${sources})
      set(sources "")
    endif()
    math(EXPR index "${index} + 1")
  endwhile()
endfunction()
