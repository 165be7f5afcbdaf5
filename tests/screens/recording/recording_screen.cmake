# The screen's visit, status and presentation in virtual time on a fake device.
sorv_add_test(recording_screen_test LABELS screens recording
  SOURCES screen_lifecycle_test.cpp screen_appear_test.cpp screen_status_test.cpp screen_tape_arrival_test.cpp
  LIBS sorv_recording_screen sorv_engine_test_support sorv_sketches Qt6::Test)

if(TARGET sorv_recording_qml)
  sorv_add_test(recording_screen_qml_test LABELS screens recording GUI
    SOURCES screen_qml_test.cpp screen_pictures_test.cpp
    LIBS sorv_recording_qml sorv_canvas_scene sorv_settings_qml sorv_effects_qml sorv_kit_qml sorv_look_qml sorv_rendered_frames
      sorv_engine_test_support Qt6::Quick Qt6::Qml Qt6::Test
    TIMEOUT 300)
endif()

# Live: the app's screen on the JACK dummy server, in this process and as the real program.
if(TARGET sorv)
  sorv_add_test(recording_screen_live_test LABELS screens recording live GUI
    SOURCES screen_live_test.cpp
    LIBS sorv_app_root sorv_test_live_jack sorv_test_process Qt6::Quick Qt6::Test
    TIMEOUT 180)
  add_dependencies(recording_screen_live_test sorv)
endif()
