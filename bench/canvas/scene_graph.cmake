# bench_canvas_scene_graph: the canvas item's frame time in a real window, on whichever path the
# window chose (run through scene_graph_bench.sh under Xvfb).
if(SORV_BUILD_APP)
  add_executable(bench_canvas_scene_graph scene_graph_bench.cpp)
  target_link_libraries(bench_canvas_scene_graph PRIVATE sorv_canvas_view sorv_canvas_scene Qt6::Quick)
  set_target_properties(bench_canvas_scene_graph PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endif()
