# The canvas in Qt Quick: the timeline strip's QML, and the canvas's picture on a real window under
# Xvfb (Mesa's software OpenGL, and the software scene graph) against the painter: a probe shows
# and grabs the canvas; the test compares.
if(SORV_BUILD_APP)
  add_executable(canvas_picture_probe view/canvas_picture_probe.cpp)
  target_include_directories(canvas_picture_probe PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(canvas_picture_probe PRIVATE sorv_canvas_view sorv_canvas_scene Qt6::Quick)
  sorv_add_test(canvas_quick_tests LABELS canvas GUI
    SOURCES scenes/timeline_qml_test.cpp view/canvas_picture_test.cpp
    LIBS sorv_canvas_view sorv_canvas_scene sorv_look_qml sorv_test_pictures sorv_test_xvfb
      Qt6::Quick Qt6::Qml Qt6::Test
    TIMEOUT 300)
  add_dependencies(canvas_quick_tests canvas_picture_probe)
  target_compile_definitions(canvas_quick_tests PRIVATE
    SORV_CANVAS_PICTURE_PROBE="$<TARGET_FILE:canvas_picture_probe>")
endif()
