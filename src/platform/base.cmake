# Folders, settings, the system log, the event log, the clock text, the wake-up another thread
# sends the main thread, handing files to the desktop (xdg-open) and what a program the app starts
# gets of it: the ground every other layer stands on. The real-time markers (realtime.h) and the
# SPSC ring (spsc_ring.h) are header-only and live here too, so every area can use them without
# linking an audio library.
sorv_add_library(sorv_platform
  folders.cpp
  settings.cpp
  system_log.cpp
  event_log.cpp
  clock_text.cpp
  wake_event.cpp
  desktop_open.cpp
  child_process.cpp
)
target_link_libraries(sorv_platform PUBLIC sorv_files sorv_runtime_folder Qt6::Core)

# Where the user's runtime folder is: plain C++, no Qt, so the small `sorv` launcher links it too.
sorv_add_library(sorv_runtime_folder runtime_folder.cpp)
set_target_properties(sorv_runtime_folder PROPERTIES AUTOMOC OFF)
