# bench_canvas_scenes: the drive, wall, waterfall and strata scenes at 1920 × 1080, a grid of
# 100 library-card waveforms, and the waterfall analysis of a 300 s take.
add_executable(bench_canvas_scenes scenes_bench.cpp)
target_link_libraries(bench_canvas_scenes PRIVATE sorv_canvas_scene Qt6::Gui
  benchmark::benchmark)
set_target_properties(bench_canvas_scenes PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
