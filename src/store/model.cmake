# The sketch model, the tape and the tape files.
sorv_add_library(sorv_model
  waveform_stroke.cpp
  waveform_color.cpp
  waveform_layer.cpp
  sorv_layer.cpp
  sorv_recording.cpp
  sorv_recording_json.cpp
  sorv_tape.cpp
  tape_files.cpp
)
target_link_libraries(sorv_model PUBLIC sorv_files sorv_look Qt6::Core)
