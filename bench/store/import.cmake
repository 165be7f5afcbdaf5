# bench_import: the CPU of importing a 3-minute MP3 and M4A (tape, WAV render, peaks) beside
# `ffmpeg` decoding the same files to raw floats and to a WAV; medians of interleaved rounds.
add_executable(bench_import import_bench.cpp)
target_link_libraries(bench_import PRIVATE sorv_sketches Qt6::Core)
set_target_properties(bench_import PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
