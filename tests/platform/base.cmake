sorv_add_test(platform_tests LABELS app
  SOURCES folders_test.cpp settings_test.cpp event_log_test.cpp clock_text_test.cpp wake_event_test.cpp
    child_process_test.cpp
  LIBS sorv_platform Qt6::Test)
