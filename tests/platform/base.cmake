# Folders, settings, the event log, clock text, the wake event and child processes; which scene
# graph a launch picks (the user's choice, the software one on an emulated GPU, or Qt's default);
# and the media module's loader (its programs and definitions: media_module.cmake).
sorv_add_test(platform_tests LABELS app
  SOURCES folders_test.cpp settings_test.cpp event_log_test.cpp clock_text_test.cpp wake_event_test.cpp
    child_process_test.cpp scene_graph_choice_test.cpp media_module_test.cpp media_module_after_upgrade_test.cpp
  LIBS sorv_platform sorv_graphics sorv_media_module sorv_mixer sorv_video sorv_test_support Qt6::Test)
