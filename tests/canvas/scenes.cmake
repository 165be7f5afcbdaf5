# The drive, wall and waterfall scenes, the library card's waveform, the timeline strip and
# the kit's pieces.
sorv_add_test(canvas_scenes_test LABELS canvas GUI
  SOURCES
    scenes/scene_sim_test.cpp
    scenes/scene_paint_test.cpp
    scenes/kit_test.cpp
  LIBS sorv_canvas_scene sorv_scene_painters sorv_scene_sim sorv_scene_kit Qt6::Test
  TIMEOUT 300)
