# The recording screen's canvas host without its views: the camera and the frame tick over the
# screen's simulations, the canvas's state, and the handlers of the canvas, zoom-pan gesture and strip.
sorv_add_library(sorv_recording_canvas
  recording_canvas.cpp
  canvas_input.cpp
  zoom_pan_gesture.cpp
)
target_link_libraries(sorv_recording_canvas PUBLIC sorv_recording sorv_painters sorv_frame_tick sorv_dsp sorv_motion
  Qt6::Core)

# The zoom-pan gesture item, the QML registration and the host's views (app builds only).
if(SORV_BUILD_APP)
  sorv_add_library(sorv_recording_canvas_view
    zoom_pan_gesture_item.cpp
    canvas_host_qml.cpp
  )
  target_link_libraries(sorv_recording_canvas_view PUBLIC sorv_recording_canvas sorv_canvas_view Qt6::Quick Qt6::Qml)
  sorv_add_qml(RecordingCanvasHost.qml RecordingBottomBar.qml)
endif()
