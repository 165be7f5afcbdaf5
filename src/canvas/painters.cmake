# The canvas's painters: every style and overlay as a plain function of (painter, state, time)
# that draws into any paint device. QtGui only, so it builds without Qt Quick.
sorv_add_library(sorv_painters
  brush_waveform_state.cpp
  row_layout.cpp
  layer_painter.cpp
  wake_strokes.cpp
  leaf_juice.cpp
  starfield.cpp
  scene_painters.cpp
  qx_diamond.cpp
  cursor_feel.cpp
  canvas_render.cpp
  canvas_gesture.cpp
  sequential_paint.cpp
  scene_stubs.cpp
)
target_link_libraries(sorv_painters PUBLIC sorv_sim sorv_look sorv_model Qt6::Gui)
# The scene styles drawn alone; the two libraries call each other.
target_link_libraries(sorv_painters PUBLIC sorv_scene_painters)

# Synthetic scenes for sorv-render, the benchmarks and the tests; not part of the app.
add_library(sorv_canvas_scene STATIC synthetic_scene.cpp)
target_link_libraries(sorv_canvas_scene PUBLIC sorv_painters)
