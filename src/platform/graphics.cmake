# What draws the windows: whether an OpenGL renderer runs on the processor, and the scene graph
# Qt Quick is told to use before the first window (it asks the X server and OpenGL, through QtGui).
sorv_add_library(sorv_graphics
  emulated_gpu.cpp
  scene_graph_choice.cpp
)
target_link_libraries(sorv_graphics PUBLIC Qt6::Core PRIVATE Qt6::Gui)
# The X server's extensions, through Xlib.
if(TARGET PkgConfig::x11)
  target_link_libraries(sorv_graphics PRIVATE PkgConfig::x11)
  target_compile_definitions(sorv_graphics PRIVATE SORV_HAVE_X11)
endif()
