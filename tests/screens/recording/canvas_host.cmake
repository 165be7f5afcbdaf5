# The canvas host: its model on a session over the offline engine, and its views on an
# offscreen window driven by synthetic input.
sorv_add_test(recording_canvas_test LABELS screens recording
  SOURCES canvas_host_test.cpp
  LIBS sorv_recording_canvas sorv_engine_test_support sorv_sketches Qt6::Test)
if(SORV_BUILD_APP)
  sorv_add_test(recording_canvas_view_test LABELS screens recording GUI
    SOURCES canvas_view_test.cpp
    LIBS sorv_recording_qml sorv_canvas_scene sorv_look_qml sorv_engine_test_support sorv_sketches sorv_test_scheduler Qt6::Quick Qt6::Qml Qt6::Test
    TIMEOUT 300)
endif()
