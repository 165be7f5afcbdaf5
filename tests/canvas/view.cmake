# The canvas item: gestures and grips through synthetic mouse and touch events, timelines. A program
# of its own: its cases run under a test environment that picks the software scene graph.
if(SORV_BUILD_APP)
  sorv_add_test(canvas_view_test LABELS canvas GUI
    SOURCES view/gesture_test.cpp view/source_test.cpp view/canvas_node_test.cpp view/covered_rects_test.cpp
      view/chrome_nodes_test.cpp
      view/canvas_path_test.cpp view/frame_painter_test.cpp
    LIBS sorv_canvas_view sorv_canvas_scene Qt6::Test
    TIMEOUT 300)
  # Two of its tests declare Qt objects of their own.
  set_target_properties(canvas_view_test PROPERTIES AUTOMOC ON)
endif()
