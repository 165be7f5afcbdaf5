# The drive, wall and waterfall scenes, the library card's waveform, the timeline strip and
# the waterfall analysis runner.
sorv_add_test(canvas_scenes_test LABELS canvas GUI
  SOURCES
    scenes/scene_sim_test.cpp
    scenes/scene_paint_test.cpp
    scenes/waterfall_analysis_test.cpp
  LIBS sorv_canvas_scene sorv_waterfall_analysis Qt6::Test
  TIMEOUT 300)

if(SORV_BUILD_APP)
  sorv_add_test(canvas_scenes_qml_test LABELS canvas GUI
    SOURCES scenes/timeline_qml_test.cpp
    LIBS sorv_canvas_view sorv_look_qml Qt6::Quick Qt6::Qml Qt6::Test
    TIMEOUT 300)
endif()
