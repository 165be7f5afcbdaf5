# sorv_add_test(<name> LABELS <area> [live] SOURCES ... LIBS ... [GUI] [TIMEOUT s] [RESOURCE_LOCK name])
# Builds one GoogleTest binary with the shared test main and registers its cases with ctest.
# GUI tests get an offscreen QGuiApplication; the rest a QCoreApplication. Every test runs with
# temporary HOME and XDG folders (see tests/support/test_main.cpp).
find_package(GTest REQUIRED)
include(GoogleTest)

# Qt Test hands every program that links it its build and source folders as absolute paths in two
# definitions, for QFINDTESTDATA and QTEST_MAIN; neither is used here (GoogleTest runs the tests).
# They made each test unit's command line differ between two clones, so a fresh clone missed the
# compiler cache for every test unit.
get_target_property(_sorv_qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER _sorv_qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_sorv_qt_test_definitions}")

# Live tests run against real servers (the JACK dummy clock above all) and each takes one of the
# rig's JACK servers as ctest's resource `jack` (SORV_LIVE_TEST_PROPERTIES); the test main points
# the test at the server it was given. This file offers one, the server in the environment, so by
# default live tests run one at a time; scripts/test offers one per server its rig started. A live
# test also holds half the cores: other tests' load makes the server skip cycles.
set(CTEST_RESOURCE_SPEC_FILE "${PROJECT_BINARY_DIR}/jack-servers.json")
file(WRITE "${CTEST_RESOURCE_SPEC_FILE}"
  [=[{"version": {"major": 1, "minor": 0}, "local": [{"jack": [{"id": "environment", "slots": 1}]}]}]=])
cmake_host_system_information(RESULT _cores QUERY NUMBER_OF_LOGICAL_CORES)
math(EXPR _half "(${_cores} + 1) / 2")
set(SORV_LIVE_TEST_PROPERTIES RESOURCE_GROUPS jack:1 PROCESSORS ${_half})

# _sorv_link_media_module_beside(<folder>): a link in <folder> to the build's media module, under the
# name the app looks for beside its program (src/platform/media_module.h).
function(_sorv_link_media_module_beside folder)
  get_target_property(module_dir sorv_media LIBRARY_OUTPUT_DIRECTORY)
  get_target_property(module_name sorv_media OUTPUT_NAME)
  set(link "${folder}/lib${module_name}.so")
  if(NOT IS_SYMLINK "${link}")
    file(MAKE_DIRECTORY "${folder}")
    file(CREATE_LINK "${module_dir}/lib${module_name}.so" "${link}" SYMBOLIC)
  endif()
endfunction()

function(sorv_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT;RESOURCE_LOCK" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE sorv_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE sorv_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  sorv_compile_as_one(${name})
  # The media module (FFmpeg's readers and writers) is loaded on first use as the app loads it: from
  # the program's folder, where a link leads to the built module. Linked in, it loaded FFmpeg and
  # its codec libraries, over a hundred shared objects, at the start of every test's process. A test
  # that calls the module's functions itself lists sorv_media in its LIBS.
  add_dependencies(${name} sorv_media)
  _sorv_link_media_module_beside(${CMAKE_CURRENT_BINARY_DIR})
  # Remembered per label, so one area's test binaries can be built alone (target tests_<label>), or
  # those of them that run without the live servers (tests_<label>_not_live).
  foreach(label ${T_LABELS})
    set_property(GLOBAL APPEND PROPERTY SORV_TESTS_${label} ${name})
    if(NOT "live" IN_LIST T_LABELS)
      set_property(GLOBAL APPEND PROPERTY SORV_NOT_LIVE_TESTS_${label} ${name})
    endif()
  endforeach()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS)

  # gtest_discover_tests splits list-valued properties (several labels, several environment
  # entries), so the properties are set by a script that ctest runs after the discovery.
  set(env "QT_QPA_PLATFORM=offscreen" "SORV_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "SORV_BINARY_DIR=${PROJECT_BINARY_DIR}")
  set(props "LABELS [==[${T_LABELS}]==] TIMEOUT ${T_TIMEOUT} ENVIRONMENT [==[${env}]==]")
  # Tests that share something else take a lock so ctest -j never runs them together.
  if(T_RESOURCE_LOCK)
    string(APPEND props " RESOURCE_LOCK ${T_RESOURCE_LOCK}")
  endif()
  if("live" IN_LIST T_LABELS)
    list(JOIN SORV_LIVE_TEST_PROPERTIES " " live)
    string(APPEND props " ${live}")
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${script}" "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ${props})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
