# bench_sketches: store load of 500 sketches, take saves on 2-, 5- and 30-minute sketches against
# cp + sync, and the registry writes of reconciling 500 sketches.
add_executable(bench_sketches sketches_bench.cpp)
target_link_libraries(bench_sketches PRIVATE sorv_sketches Qt6::Core)
set_target_properties(bench_sketches PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
