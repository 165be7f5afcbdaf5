# The audio device layer: an interface the engine depends on, its JACK implementation on the
# process's one client (libjack's own messages routed to the event log), and RtAudio for
# PulseAudio and ALSA.
sorv_add_library(sorv_audio_device
  audio_device_jack.cpp
  audio_device_rtaudio.cpp
  jack_client.cpp
  jack_connection_memory.cpp
  jack_messages.cpp
  jack_ports.cpp
)
target_link_libraries(sorv_audio_device PUBLIC Threads::Threads PRIVATE sorv_platform PkgConfig::jack PkgConfig::rtaudio)
