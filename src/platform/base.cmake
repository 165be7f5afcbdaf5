# Folders, settings and the system log: the ground every other layer stands on.
sorv_add_library(sorv_platform
  folders.cpp
  settings.cpp
  system_log.cpp
)
target_link_libraries(sorv_platform PUBLIC Qt6::Core)
