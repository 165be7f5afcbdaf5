# The MIDI client of the controller: the ALSA sequencer where the machine has one, else JACK MIDI.
sorv_add_library(sorv_midi_ports
  midi_ports.cpp
  midi_ports_alsa.cpp
  midi_ports_jack.cpp
)
target_link_libraries(sorv_midi_ports PUBLIC Qt6::Core PRIVATE sorv_audio_device PkgConfig::alsa PkgConfig::jack Threads::Threads)
