# Every file an install component copies from the build tree is made by building the one target
# that scripts/run builds before it installs, so that install never misses a file that only a
# full build makes (a module loaded at run time, which nothing links).
# Script mode: -DBUILD_DIR=<build tree> -DNINJA=<ninja> -DTARGET=<target> -DCOMPONENT=<component>

cmake_minimum_required(VERSION 3.25)

# The build tree's install scripts, the top one and those it includes.
set(scripts "${BUILD_DIR}/cmake_install.cmake")
set(installed "")
while(scripts)
  list(POP_FRONT scripts script)
  file(STRINGS "${script}" lines)
  set(component "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^ *include\\(\"([^\"]+/cmake_install\\.cmake)\"\\)")
      list(APPEND scripts "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^if\\(CMAKE_INSTALL_COMPONENT STREQUAL \"([^\"]+)\"")
      set(component "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^endif\\(\\)")
      set(component "")
    elseif(component STREQUAL COMPONENT AND line MATCHES "file\\(INSTALL .* FILES (.*)\\)$")
      string(REGEX MATCHALL "\"[^\"]+\"" files "${CMAKE_MATCH_1}")
      foreach(file IN LISTS files)
        string(REPLACE "\"" "" file "${file}")
        string(FIND "${file}" "${BUILD_DIR}/" at)
        if(at EQUAL 0)
          file(RELATIVE_PATH relative "${BUILD_DIR}" "${file}")
          list(APPEND installed "${relative}")
        endif()
      endforeach()
    endif()
  endforeach()
endwhile()
if(NOT installed)
  message(FATAL_ERROR "the component ${COMPONENT} installs nothing from ${BUILD_DIR}")
endif()

# What building the target makes: everything it depends on, and its own outputs.
execute_process(COMMAND "${NINJA}" -C "${BUILD_DIR}" -t inputs ${TARGET}
                OUTPUT_VARIABLE inputs RESULT_VARIABLE failed)
execute_process(COMMAND "${NINJA}" -C "${BUILD_DIR}" -t query ${TARGET}
                OUTPUT_VARIABLE own RESULT_VARIABLE failed_too)
if(failed OR failed_too)
  message(FATAL_ERROR "ninja knows no target ${TARGET} in ${BUILD_DIR}")
endif()
string(REGEX REPLACE "[ \n]+" ";" built "${inputs} ${own}")

set(missed "")
foreach(file IN LISTS installed)
  if(file IN_LIST built)
    continue()
  endif()
  # A file no build step makes is written by the install itself (the launcher entry).
  execute_process(COMMAND "${NINJA}" -C "${BUILD_DIR}" -t query "${file}"
                  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE unknown)
  if(NOT unknown)
    list(APPEND missed "${file}")
  endif()
endforeach()
if(missed)
  list(JOIN missed "\n  " missed)
  message(FATAL_ERROR "installing ${COMPONENT} after building ${TARGET} alone misses:\n  ${missed}")
endif()
list(LENGTH installed count)
message(STATUS "building ${TARGET} makes all ${count} files ${COMPONENT} installs from the build tree")
