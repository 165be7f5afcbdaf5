sorv_add_test(model_tests LABELS model
  SOURCES sorv_recording_test.cpp sorv_tape_test.cpp sample_peak_test.cpp tape_files_test.cpp stroke_peaks_test.cpp
          stroke_array_test.cpp
          ${PROJECT_SOURCE_DIR}/tests/platform/small_filesystem.cpp
  LIBS sorv_model)
