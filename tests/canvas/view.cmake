# The canvas item: gestures and grips through synthetic mouse and touch events, timelines.
if(SORV_BUILD_APP)
  sorv_add_test(canvas_view_test LABELS canvas GUI
    SOURCES view/gesture_test.cpp view/source_test.cpp
    LIBS sorv_canvas_view Qt6::Test
    TIMEOUT 300)
endif()
