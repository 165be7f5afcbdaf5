# The canvas painters and scenes: layout helpers, rendered-image properties, leaf pops, the gem,
# the strip paint, shape recorder and calm layer cache against the plain painter; the drive, wall
# and waterfall scenes, the library card's waveform, the timeline strip and the waterfall analysis
# runner.
sorv_add_test(canvas_scene_tests LABELS canvas GUI
  SOURCES
    painters/layout_test.cpp
    painters/image_property_test.cpp
    painters/leaf_juice_test.cpp
    painters/gem_test.cpp
    painters/gesture_logic_test.cpp
    painters/strip_paint_test.cpp
    painters/coverage_sink_test.cpp
    painters/column_runs_test.cpp
    painters/canvas_mesh_test.cpp
    painters/rows_still_picture_test.cpp
    painters/layer_meshes_test.cpp
    painters/scene_mesh_test.cpp
    painters/long_take_test.cpp
    painters/grass_table_cache_test.cpp
    scenes/scene_sim_test.cpp
    scenes/scene_paint_test.cpp
    scenes/waterfall_analysis_test.cpp
  LIBS sorv_canvas_scene sorv_waterfall_analysis sorv_test_pictures Qt6::Test
  TIMEOUT 300)
