# The canvas's Qt Quick items (the canvas with its timelines, gesture and loop grips; the
# timeline strip), their registration with QML and the strip's QML file (app builds only).
if(SORV_BUILD_APP)
  sorv_add_library(sorv_canvas_view
    brush_waveform_view.cpp
    canvas_frame_painter.cpp
    frame_worker.cpp
    simulation_copies.cpp
    canvas_path.cpp
    leaf_pop_item.cpp
    leaf_pop_geometry_item.cpp
    canvas_chrome_item.cpp
    cursor_overlay_item.cpp
    canvas_gesture_item.cpp
    loop_marker_handle.cpp
    additive_colour_material.cpp
    leaf_pop_node.cpp
    cursor_gem_node.cpp
    covered_rects.cpp
    canvas_node.cpp
    picture_node.cpp
    canvas_mesh_item.cpp
    canvas_scene_item.cpp
    waterfall_timeline_item.cpp
    canvas_qml_types.h
  )
  target_link_libraries(sorv_canvas_view PUBLIC sorv_painters sorv_scheduler sorv_graphics sorv_look_qml Qt6::Quick Qt6::Qml PRIVATE sorv_thread_handoff)
  qt_add_shaders(sorv_canvas_view "sorv_canvas_shaders"
    BATCHABLE
    PREFIX "/sorv/canvas"
    FILES shaders/additive_colour.vert shaders/additive_colour.frag)
  sorv_add_qml_module(sorv_canvas_view URI Sorv.Canvas QML_FILES WaterfallTimeline.qml)
endif()
