# The canvas simulations: plain C++ (no Qt), stepped by the screen's frame tick with the
# frame's date, deterministic for a given date sequence. Painters read their state directly.
sorv_add_library(sorv_sim
  sim/flow_noise.cpp
  sim/wake_field.cpp
  sim/particle_field.cpp
  sim/bee_swarm.cpp
  sim/gnat_swarm.cpp
  sim/ship_puff_trail.cpp
  sim/ink_engine.cpp
)
