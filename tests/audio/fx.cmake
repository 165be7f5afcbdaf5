# Effect chain, its saved and shared state, engine settings (label fx).

# The fixture LV2 bundle: tiny plug-ins for the faults Debian's plug-ins can't show.
set(SORV_FX_BUNDLE ${CMAKE_BINARY_DIR}/tests/fx_lv2/sorv-test-fx.lv2)
add_library(sorv_test_fx_plugins MODULE ${PROJECT_SOURCE_DIR}/tests/fixtures/fx/sorv_test_fx.c)
set_target_properties(sorv_test_fx_plugins PROPERTIES
  PREFIX "" OUTPUT_NAME sorv_test_fx LIBRARY_OUTPUT_DIRECTORY ${SORV_FX_BUNDLE} C_VISIBILITY_PRESET hidden)
configure_file(${PROJECT_SOURCE_DIR}/tests/fixtures/fx/manifest.ttl.in ${SORV_FX_BUNDLE}/manifest.ttl @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/tests/fixtures/fx/plugins.ttl ${SORV_FX_BUNDLE}/plugins.ttl COPYONLY)

sorv_add_test(fx_tests LABELS fx TIMEOUT 600
  SOURCES fx/fx_chain_test.cpp fx/fx_lv2_test.cpp fx/fx_state_test.cpp
  LIBS sorv_fx sorv_engine_persistence sorv_test_support sorv_engine_test_support Qt6::Test)
add_dependencies(fx_tests sorv_test_fx_plugins)
