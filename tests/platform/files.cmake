sorv_add_test(files_tests LABELS model
  SOURCES atomic_file_test.cpp json_coding_test.cpp json_salvage_test.cpp small_filesystem.cpp
  LIBS sorv_files)
