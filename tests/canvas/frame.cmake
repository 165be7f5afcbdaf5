# The recording canvas's camera and frame tick, with a spy of the steps and the real simulations.
sorv_add_test(frame_tick_test LABELS canvas
  SOURCES frame/frame_tick_test.cpp frame/zoom_pan_camera_test.cpp
  LIBS sorv_frame_tick)
