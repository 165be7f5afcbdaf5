# Audio-file reading, peaks, probe and mixdown, on real files the tests make with sox, ffmpeg
# and libsndfile.
sorv_add_test(audio_mixer_test LABELS store
  SOURCES audio_mixer_test.cpp mono_resampler_test.cpp waveform_peaks_test.cpp audio_fixtures.cpp
  LIBS sorv_mixer sorv_model sorv_test_support PkgConfig::sndfile)
