# The scene styles that draw alone (drive, wall, waterfall), the library card's small waveform
# and the timeline strip's drawing. QtGui only, so they build without Qt Quick and draw into a
# QImage with no window.
sorv_add_library(sorv_scene_painters
  drive_painter.cpp
  wall_painter.cpp
  waterfall_painter.cpp
  waveform_preview.cpp
  waterfall_timeline.cpp
)
target_link_libraries(sorv_scene_painters PUBLIC sorv_painters sorv_scene_sim sorv_look sorv_model Qt6::Gui)
