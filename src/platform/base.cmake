# Folders, settings, the system log, the event log, the clock text and the wake-up another thread
# sends the main thread: the ground every other layer stands on. The real-time markers (realtime.h) and the SPSC ring (spsc_ring.h) are
# header-only and live here too, so every area can use them without linking an audio library.
sorv_add_library(sorv_platform
  folders.cpp
  settings.cpp
  system_log.cpp
  event_log.cpp
  clock_text.cpp
  wake_event.cpp
)
target_link_libraries(sorv_platform PUBLIC sorv_files Qt6::Core)
