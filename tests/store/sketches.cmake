# The sketch store, take saving, repairs, publishing, imports and the capture inbox, on real files
# in temporary folders; FIFOs in place of the files the store, publishing, the registry and the
# inbox read; audio-file reading, peaks, probe and mixdown on real files the tests make with sox,
# ffmpeg and libsndfile; the rows of the take save status.
add_executable(store_crash_child crash_child.cpp)
target_link_libraries(store_crash_child PRIVATE sorv_sketches)

sorv_add_test(store_tests LABELS store TIMEOUT 900
  SOURCES sorv_store_test.cpp strokes_on_disk_test.cpp family_copies_test.cpp hostile_folders_test.cpp hostile_meta_test.cpp take_saver_test.cpp crash_test.cpp import_test.cpp
          fifo_files_test.cpp
          audio_mixer_test.cpp mono_resampler_test.cpp waveform_peaks_test.cpp
          take_save_rows_test.cpp
          store_test_support.cpp audio_fixtures.cpp ${PROJECT_SOURCE_DIR}/tests/platform/small_filesystem.cpp
  LIBS sorv_sketches sorv_mixer sorv_model sorv_save_status sorv_test_support Qt6::Test PkgConfig::sndfile)
target_compile_definitions(store_tests PRIVATE SORV_CRASH_CHILD="$<TARGET_FILE:store_crash_child>")
add_dependencies(store_tests store_crash_child)
