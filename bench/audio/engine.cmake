# bench_engine_render: ns per 256-frame block of the render core (idle+monitor, play+overdub, scrub).
add_executable(bench_engine_render engine_bench.cpp)
target_link_libraries(bench_engine_render PRIVATE sorv_engine benchmark::benchmark)
set_target_properties(bench_engine_render PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)

# bench_engine_xruns: the engine on a JACK server for a while, counting xruns (run engine_xruns.sh).
add_executable(bench_engine_xruns engine_xruns.cpp)
target_link_libraries(bench_engine_xruns PRIVATE sorv_engine)
set_target_properties(bench_engine_xruns PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)

# bench_rt_probe: the machine's own real-time worst case, a fixed piece of work every period on a timer and in a
# server/client cycle shaped like JACK's, with its own late cycles and clients not finished (run engine_xruns.sh).
add_executable(bench_rt_probe rt_probe.cpp)
target_link_libraries(bench_rt_probe PRIVATE sorv_engine)
set_target_properties(bench_rt_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)

# bench_bare_plugin_host: LV2 plug-ins alone in a bare host paced like a period, none of Sorv's code, beside which
# engine_xruns.sh reads the engine's callbacks with the same plug-ins.
add_executable(bench_bare_plugin_host bare_plugin_host.c)
target_link_libraries(bench_bare_plugin_host PRIVATE PkgConfig::lilv_0 Threads::Threads)
set_target_properties(bench_bare_plugin_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
