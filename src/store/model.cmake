# The sketch model, the tape, and its file's reader and writer.
sorv_add_library(sorv_model
  waveform_stroke.cpp
  stroke_array.cpp
  waveform_color.cpp
  waveform_layer.cpp
  stroke_peaks.cpp
  sorv_layer.cpp
  sorv_recording.cpp
  overview_envelope.cpp
  sample_peak.cpp
  sorv_tape.cpp
  tape_reader.cpp
  tape_writer.cpp
)
target_link_libraries(sorv_model PUBLIC sorv_platform sorv_files sorv_vibe Qt6::Core)
# The WAV render converts tens of millions of samples per take; let GCC vectorise that loop at
# the default -O2 as well.
set_source_files_properties(tape_writer.cpp PROPERTIES
  COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-fvect-cost-model=dynamic>")
