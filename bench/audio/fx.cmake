# bench_fx_chain: the input effect chain's overhead per 256-frame block (goal ≤ 5 µs with four
# pass-through slots), beside an empty chain and four real LV2 amplifiers.
add_executable(bench_fx_chain fx_bench.cpp)
target_link_libraries(bench_fx_chain PRIVATE sorv_fx benchmark::benchmark)
set_target_properties(bench_fx_chain PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
