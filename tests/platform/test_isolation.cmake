# Runs as one process on purpose: the second case checks what the first one left behind.
add_executable(test_isolation_tests test_isolation_test.cpp)
target_link_libraries(test_isolation_tests PRIVATE sorv_test_main_core sorv_platform GTest::gtest)
add_test(NAME TestIsolation.NextTestSeesNothingOfTheLast COMMAND test_isolation_tests)
set_tests_properties(TestIsolation.NextTestSeesNothingOfTheLast PROPERTIES LABELS app TIMEOUT 60)
set_property(GLOBAL APPEND PROPERTY SORV_TESTS_app test_isolation_tests)
