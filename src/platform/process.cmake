# How a launch hands its request to the running instance: plain C++, no Qt, so the small `sorv`
# launcher links it too.
sorv_add_library(sorv_instance_client instance_client.cpp)
set_target_properties(sorv_instance_client PROPERTIES AUTOMOC OFF)

# The one-instance socket that a later launch hands its request to, and the store's lock that
# keeps any other process out of it.
sorv_add_library(sorv_single_instance
  single_instance.cpp
  folder_lock.cpp
)
target_link_libraries(sorv_single_instance PUBLIC sorv_instance_client sorv_platform Qt6::Core Qt6::Network)

# Termination signals turned into a normal quit.
sorv_add_library(sorv_termination
  termination_signals.cpp
)
target_link_libraries(sorv_termination PUBLIC Qt6::Core)
