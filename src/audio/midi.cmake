# MIDI control: the learnable map of notes and controllers to the app's actions.
sorv_add_library(sorv_midi
  midi/sorv_midi_action.cpp
  midi/sorv_midi.cpp
)
target_link_libraries(sorv_midi PUBLIC Qt6::Core sorv_files sorv_platform sorv_midi_ports PRIVATE sorv_thread_handoff)
sorv_qml_types_in(sorv_midi)
