# bench_canvas_sim: one frame tick of every simulation of each vibe with a sweeping cursor,
# and the ink engine's step + render.
add_executable(bench_canvas_sim sim_bench.cpp ${PROJECT_SOURCE_DIR}/tests/canvas/sim/scene_trace.cpp)
target_include_directories(bench_canvas_sim PRIVATE ${PROJECT_SOURCE_DIR}/tests/canvas/sim)
target_link_libraries(bench_canvas_sim PRIVATE sorv_frame_tick benchmark::benchmark)
set_target_properties(bench_canvas_sim PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
