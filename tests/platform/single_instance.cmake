# A program of its own, small: the ThreadSanitizer build makes and runs it (scripts/checked).
sorv_add_test(single_instance_tests LABELS app SOURCES single_instance_test.cpp LIBS sorv_single_instance sorv_test_process Qt6::Test)
