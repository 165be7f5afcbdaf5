# The waterfall analysis runner: a worker over a copy of the tape whose result lands on its take
# by identity. QtCore/Concurrent only, so tests drive it without QML.
sorv_add_library(sorv_waterfall_analysis
  waterfall_analysis.cpp
)
target_link_libraries(sorv_waterfall_analysis PUBLIC sorv_scene_sim sorv_model Qt6::Core Qt6::Concurrent PRIVATE sorv_thread_handoff)
