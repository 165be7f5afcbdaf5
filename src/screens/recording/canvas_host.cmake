# The recording screen's canvas host without its views: the camera and the frame tick over the
# screen's simulations, the canvas's state, and the handlers of the canvas, zoom-pan gesture and strip.
sorv_add_library(sorv_recording_canvas
  recording_canvas.cpp
  canvas_input.cpp
  zoom_pan_gesture.cpp
)
target_link_libraries(sorv_recording_canvas PUBLIC sorv_recording sorv_painters sorv_frame_tick sorv_dsp sorv_motion
  Qt6::Core)
sorv_qml_types_in(sorv_recording_canvas)

# The zoom-pan gesture item (app builds only); the host's views are in the screen's module.
if(SORV_BUILD_APP)
  sorv_add_library(sorv_recording_canvas_view
    zoom_pan_gesture_item.cpp
  )
  target_link_libraries(sorv_recording_canvas_view PUBLIC sorv_recording_canvas sorv_canvas_view Qt6::Quick Qt6::Qml)
  sorv_qml_types_in(sorv_recording_canvas_view)
endif()
