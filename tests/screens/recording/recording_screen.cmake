# The screen's visit, status and presentation in virtual time on a fake device.
sorv_add_test(recording_screen_test LABELS screens
  SOURCES screen_lifecycle_test.cpp screen_appear_test.cpp screen_status_test.cpp
  LIBS sorv_recording_screen sorv_engine_test_support sorv_sketches Qt6::Test)

if(TARGET sorv_recording_qml)
  sorv_add_test(recording_screen_qml_test LABELS screens GUI
    SOURCES screen_qml_test.cpp
    LIBS sorv_recording_qml sorv_kit_qml sorv_look_qml sorv_engine_test_support Qt6::Quick Qt6::Qml Qt6::Test
    TIMEOUT 300)
endif()
