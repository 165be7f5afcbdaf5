# bench_tape_write: atomic tape.f32 and WAV writes of a 300 s tape against dd conv=fsync.
add_executable(bench_tape_write tape_write_bench.cpp)
target_link_libraries(bench_tape_write PRIVATE sorv_model Qt6::Core)
set_target_properties(bench_tape_write PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)

# bench_tape_load: a long sketch's tape opened as the recording screen does; memory peak against
# the tape's size.
add_executable(bench_tape_load tape_load_bench.cpp)
target_link_libraries(bench_tape_load PRIVATE sorv_model Qt6::Core)
set_target_properties(bench_tape_load PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
