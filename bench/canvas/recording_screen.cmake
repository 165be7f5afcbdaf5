# bench_recording_screen: the recording screen's frame (the frame tick, then the main canvas) and
# its overlay (leaf pops, loop chrome, gem cursor) over six takes at 1920 × 1080, in every vibe.
add_executable(bench_recording_screen recording_screen_bench.cpp)
target_link_libraries(bench_recording_screen PRIVATE sorv_canvas_scene Qt6::Gui benchmark::benchmark)
set_target_properties(bench_recording_screen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
