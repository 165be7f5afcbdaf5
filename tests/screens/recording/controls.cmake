# The recording screen's controls: models in tables and virtual time, views offscreen, and end to end
# on the JACK dummy server.
sorv_add_test(recording_controls_test LABELS screens recording
  SOURCES moon_picker_test.cpp moon_menus_test.cpp transport_controls_test.cpp spatial_overlay_test.cpp top_bar_test.cpp
  LIBS sorv_recording_controls sorv_recording sorv_engine_persistence sorv_engine_test_support sorv_sketches Qt6::Test)

if(SORV_BUILD_APP)
  # The controls' views offscreen, over the offline engine.
  sorv_add_test(recording_controls_qml_test LABELS screens recording GUI
    SOURCES controls_qml_test.cpp
    LIBS sorv_recording_qml sorv_kit_qml sorv_look_qml sorv_recording sorv_engine_test_support sorv_sketches
      Qt6::Quick Qt6::Qml Qt6::Test
    TIMEOUT 300)
  # End to end on the JACK dummy server.
  sorv_add_test(recording_controls_live_test LABELS screens recording live GUI
    SOURCES controls_live_test.cpp
    LIBS sorv_recording_qml sorv_kit_qml sorv_look_qml sorv_recording sorv_engine_test_support sorv_jack_rig
      sorv_test_live_jack sorv_sketches Qt6::Quick Qt6::Qml Qt6::Test
    TIMEOUT 180)
endif()
