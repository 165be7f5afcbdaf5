# The real-time audio engine: render core, transport, scrub, health, input processing, spectrum.
sorv_add_library(sorv_engine
  fft_analyzer.cpp
  health.cpp
  input_processor.cpp
  input_routing.cpp
  sorv_spectrum.cpp
)
target_link_libraries(sorv_engine PUBLIC Qt6::Core sorv_audio_device PRIVATE PkgConfig::fftw3f)
