# Every JSON reader of the app, across areas, against hostile nesting.
sorv_add_test(deep_json_tests LABELS model
  SOURCES deep_json_test.cpp
  LIBS sorv_model sorv_sketches sorv_suite sorv_fx sorv_midi)
