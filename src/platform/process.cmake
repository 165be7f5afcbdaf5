# The one-instance socket that a later launch hands its request to.
sorv_add_library(sorv_single_instance
  single_instance.cpp
)
target_link_libraries(sorv_single_instance PUBLIC Qt6::Core Qt6::Network)

# Termination signals turned into a normal quit.
sorv_add_library(sorv_termination
  termination_signals.cpp
)
target_link_libraries(sorv_termination PUBLIC Qt6::Core)
