# The media module's loader: the module built where the app looks for it, and one that is missing,
# broken or lacks an entry.
sorv_add_test(media_module_test LABELS app
  SOURCES media_module_test.cpp
  LIBS sorv_media_module sorv_mixer sorv_video sorv_test_support)
target_compile_definitions(media_module_test PRIVATE SORV_MEDIA_MODULE_FILE="$<TARGET_FILE:sorv_media>")
