# bench_canvas_painters: main-canvas paints per style of scenes M and L at 1920 × 1080, the gem
# overlay and a full leaf-pop pool.
add_executable(bench_canvas_painters painters_bench.cpp)
target_link_libraries(bench_canvas_painters PRIVATE sorv_canvas_scene Qt6::Gui benchmark::benchmark)
set_target_properties(bench_canvas_painters PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
