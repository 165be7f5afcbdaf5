# bench_mixdown: mixdown of a 10-minute 44.1 kHz stereo WAV to 48 kHz, against sox doing the
# same conversion. Prints "name: value unit" lines.
add_executable(bench_mixdown bench_mixdown.cpp)
set_target_properties(bench_mixdown PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
target_link_libraries(bench_mixdown PRIVATE sorv_mixer Qt6::Core)
