#The recording canvas's camera and frame tick: plain C++ over the simulations, shared by the
#recording screen and the synthetic scenes.
sorv_add_library(sorv_frame_tick zoom_pan_camera.cpp frame_tick.cpp simulation_steps.cpp)
    target_link_libraries(sorv_frame_tick PUBLIC sorv_sim sorv_scene_sim sorv_vibe)
