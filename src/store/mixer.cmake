# Reading outside audio files (libsndfile, FFmpeg as the fallback through the media module), peaks,
# the 16-bit probe and the mixdown of legacy layer files (rates converted by linear interpolation).
sorv_add_library(sorv_mixer
  audio_file.cpp
  sndfile_audio_file.cpp
  mono_resampler.cpp
  audio_mixer.cpp
  waveform_peaks.cpp
)
target_link_libraries(sorv_mixer PUBLIC sorv_model sorv_files Qt6::Core
  PRIVATE sorv_thread_handoff PkgConfig::sndfile sorv_media_module)
