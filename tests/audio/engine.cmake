# The audio engine: block-level tests on the offline harness, health with a fault-injecting device,
# the input processor; live tests on the JACK dummy server.
add_library(sorv_engine_test_support STATIC fake_audio_device.cpp)
target_include_directories(sorv_engine_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(sorv_engine_test_support PUBLIC sorv_engine Qt6::Test)

# The engine's blocks on the offline harness: render, transport, scrub, routes, the UI timer, its
# health with a fault-injecting device, the input processor and the audio tap. EngineThreads runs
# the main thread and a render thread at once (its cases and EngineHealth's also run under
# ThreadSanitizer: scripts/checked).
sorv_add_test(engine_tests LABELS engine
  SOURCES engine_render_test.cpp engine_play_fade_test.cpp engine_scrub_test.cpp engine_routes_test.cpp
    engine_ui_timer_test.cpp engine_threads_test.cpp engine_health_test.cpp repeated_event_log_test.cpp
    engine_take_effects_test.cpp input_processor_test.cpp level_batch_test.cpp audio_tap_test.cpp
  LIBS sorv_engine sorv_engine_test_support Qt6::Test
  TIMEOUT 300)

# Live: the JACK dummy server (the rig's, or a private one the test starts by PID).
add_library(sorv_jack_rig STATIC jack_rig.cpp jack_server_places.cpp)
target_include_directories(sorv_jack_rig PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(sorv_jack_rig PUBLIC PkgConfig::jack)

# The engine on the server and a render that never comes back from an effect; the process's one
# JACK client (slots, remembered connections, a server found again) and its two clients, the
# device's and MIDI's, closed right after one another; the rig the live tests stand on (its probes
# and its servers).
sorv_add_test(engine_live_tests LABELS engine live
  SOURCES engine_live_test.cpp engine_hung_render_live_test.cpp jack_client_live_test.cpp
    jack_clients_live_test.cpp jack_rig_live_test.cpp
  LIBS sorv_engine_test_support sorv_audio_device sorv_midi_ports sorv_jack_rig sorv_test_live_jack Qt6::Test
  TIMEOUT 180)

# The watch of allocations and locks replaces the process's allocator and lock functions, so the
# programs that link it hold only the tests that use it.
# Every path of the render pass under the watch of allocations, locks, logs and signals, and the
# watch itself, shown to see each kind.
sorv_add_test(engine_realtime_tests LABELS engine
  SOURCES engine_realtime_paths_test.cpp realtime_watch_test.cpp
  LIBS sorv_engine_test_support sorv_test_realtime_watch Qt6::Test)
add_dependencies(engine_realtime_tests sorv_test_fx_plugins)

sorv_add_test(engine_alloc_test LABELS engine live
  SOURCES engine_alloc_test.cpp
  LIBS sorv_engine_test_support sorv_test_live_jack sorv_midi_ports sorv_test_realtime_watch
  TIMEOUT 120)
