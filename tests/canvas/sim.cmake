# The canvas simulations; the scene trace steps them with the screen's own frame tick.
sorv_add_test(sim_test LABELS sim
  SOURCES
    sim/wake_field_test.cpp
    sim/flow_noise_test.cpp
    sim/particle_field_test.cpp
    sim/swarm_test.cpp
    sim/ship_puff_trail_test.cpp
    sim/ink_engine_test.cpp
    sim/determinism_test.cpp
    sim/scene_trace.cpp
  LIBS sorv_sim sorv_frame_tick)
