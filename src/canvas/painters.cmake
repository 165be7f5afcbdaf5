# The canvas's painters: every style, scene and overlay, the library card's small waveform and
# the timeline strip's drawing, each a plain function of (painter, state, time) that draws into
# any paint device. QtGui only, so it builds without Qt Quick and draws into a QImage with no
# window.
sorv_add_library(sorv_painters
  brush_waveform_state.cpp
  row_layout.cpp
  shape_sink.cpp
  shape_recorder.cpp
  coverage_sink.cpp
  canvas_mesh.cpp
  layer_meshes.cpp
  scene_sink.cpp
  scene_mesh.cpp
  strip_paint.cpp
  calm_layer_cache.cpp
  layer_painter.cpp
  grass_blades.cpp
  grass_table_cache.cpp
  leaf_juice.cpp
  starfield.cpp
  scene_painters.cpp
  drive_painter.cpp
  wall_painter.cpp
  waterfall_painter.cpp
  qx_diamond.cpp
  cursor_feel.cpp
  canvas_render.cpp
  rows_still_picture.cpp
  canvas_gesture.cpp
  sequential_paint.cpp
  canvas_simulations.cpp
  waveform_preview.cpp
  waterfall_timeline.cpp
)
target_link_libraries(sorv_painters PUBLIC sorv_sim sorv_scene_sim sorv_frame_tick sorv_look sorv_model Qt6::Gui PRIVATE sorv_thread_handoff)

# Synthetic scenes for sorv-render, the benchmarks and the tests; not part of the app.
add_library(sorv_canvas_scene STATIC synthetic_scene.cpp)
target_link_libraries(sorv_canvas_scene PUBLIC sorv_painters sorv_frame_tick)
