# The drive, wall and waterfall scenes' simulations: plain C++, stepped by the screen's frame
# tick, deterministic for a given date sequence (the birds' start positions aside). The
# waterfall's analysis of a take is sorv_dsp's.
sorv_add_library(sorv_scene_sim
  sim/bird_swarm.cpp
  sim/block_wall.cpp
  sim/waterfall_field.cpp
)
target_link_libraries(sorv_scene_sim PUBLIC sorv_sim sorv_dsp sorv_model)
