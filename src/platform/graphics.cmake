# What draws the windows: whether an OpenGL renderer runs on the processor, and the scene graph
# Qt Quick is told to use before the first window (it asks OpenGL, through QtGui).
sorv_add_library(sorv_graphics
  emulated_gpu.cpp
  scene_graph_choice.cpp
)
target_link_libraries(sorv_graphics PUBLIC Qt6::Core PRIVATE Qt6::Gui)
