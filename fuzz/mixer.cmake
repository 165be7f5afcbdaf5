# fuzz_audio_probe: the audio-file readers (libsndfile, then FFmpeg in the media module) and the
# probe, on whatever bytes a file may hold. The mixer library and the media module are
# instrumented so the fuzzer sees inside them.
set(_sorv_mixer_fuzz_flags -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
target_compile_options(sorv_mixer PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_compile_options(sorv_media PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
add_executable(fuzz_audio_probe fuzz_audio_probe.cpp)
target_link_libraries(fuzz_audio_probe PRIVATE sorv_mixer sorv_media PkgConfig::libavutil)
target_compile_options(fuzz_audio_probe PRIVATE ${_sorv_mixer_fuzz_flags})
target_link_options(fuzz_audio_probe PRIVATE ${_sorv_mixer_fuzz_flags} LINKER:--no-as-needed)
