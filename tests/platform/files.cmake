# Atomic files, JSON coding and salvage; and every JSON reader of the app, across areas, against
# hostile nesting.
sorv_add_test(files_and_json_tests LABELS model
  SOURCES atomic_file_test.cpp json_coding_test.cpp json_salvage_test.cpp small_filesystem.cpp deep_json_test.cpp
  LIBS sorv_files sorv_model sorv_sketches sorv_suite sorv_fx sorv_midi)
