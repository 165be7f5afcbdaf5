# The sketch model, the tape and the tape files.
sorv_add_library(sorv_model
  waveform_stroke.cpp
  sorv_tape.cpp
  tape_files.cpp
)
target_link_libraries(sorv_model PUBLIC sorv_files Qt6::Core)
