# sorv_add_test(<name> LABELS <area> [live] SOURCES ... LIBS ... [GUI] [TIMEOUT s] [RESOURCE_LOCK name])
# Builds one GoogleTest binary with the shared test main and registers its cases with ctest.
# GUI tests get an offscreen QGuiApplication; the rest a QCoreApplication. Every test runs with
# temporary HOME and XDG folders (see tests/support/test_main.cpp).
find_package(GTest REQUIRED)
include(GoogleTest)

function(sorv_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT;RESOURCE_LOCK" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE sorv_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE sorv_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  # Tests link the media module (FFmpeg's readers and writers) that the app loads on first use;
  # they reach it by name, as the app does, so the linker must keep it though nothing calls it.
  target_link_libraries(${name} PRIVATE sorv_media)
  target_link_options(${name} PRIVATE LINKER:--no-as-needed)
  # Remembered per label, so one area's test binaries can be built alone (target tests_<label>).
  foreach(label ${T_LABELS})
    set_property(GLOBAL APPEND PROPERTY SORV_TESTS_${label} ${name})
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
  # Tests that share a server (the JACK rig) take a lock so ctest -j never runs them together.
  if(T_RESOURCE_LOCK)
    string(APPEND props " RESOURCE_LOCK ${T_RESOURCE_LOCK}")
  endif()
  # Tests against a real-time server (the JACK dummy clock) run alone: other tests' load makes
  # the server skip cycles.
  if("live" IN_LIST T_LABELS)
    string(APPEND props " RUN_SERIAL TRUE")
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${script}" "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ${props})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
