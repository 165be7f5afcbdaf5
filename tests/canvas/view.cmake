# The canvas item: gestures and grips through synthetic mouse and touch events, timelines.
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

# The canvas's picture on a real window under Xvfb (Mesa's software OpenGL, and the software
# scene graph) against the painter: a probe shows and grabs the canvas; the test compares.
if(SORV_BUILD_APP)
  add_executable(canvas_picture_probe view/canvas_picture_probe.cpp)
  target_include_directories(canvas_picture_probe PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(canvas_picture_probe PRIVATE sorv_canvas_view sorv_canvas_scene Qt6::Quick)
  sorv_add_test(canvas_picture_test LABELS canvas GUI
    SOURCES view/canvas_picture_test.cpp
    LIBS sorv_canvas_scene sorv_test_pictures sorv_test_xvfb Qt6::Quick Qt6::Test
    TIMEOUT 300)
  add_dependencies(canvas_picture_test canvas_picture_probe)
  target_compile_definitions(canvas_picture_test PRIVATE
    SORV_CANVAS_PICTURE_PROBE="$<TARGET_FILE:canvas_picture_probe>")
endif()
