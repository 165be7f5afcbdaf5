# Delayed actions on the main thread, replaceable by a virtual clock in tests.
sorv_add_library(sorv_scheduler
  delay_scheduler.cpp
)
target_link_libraries(sorv_scheduler PUBLIC Qt6::Core)
