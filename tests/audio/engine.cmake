# The audio engine: block-level tests on the offline harness, health with a fault-injecting device,
# the input processor; live tests on the JACK dummy server.
add_library(sorv_engine_test_support STATIC fake_audio_device.cpp)
target_include_directories(sorv_engine_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(sorv_engine_test_support PUBLIC sorv_engine Qt6::Test)

sorv_add_test(engine_render_test LABELS engine
  SOURCES engine_render_test.cpp engine_play_fade_test.cpp
  LIBS sorv_engine_test_support Qt6::Test)

sorv_add_test(engine_input_test LABELS engine
  SOURCES input_processor_test.cpp level_batch_test.cpp
  LIBS sorv_engine)

sorv_add_test(engine_scrub_test LABELS engine
  SOURCES engine_scrub_test.cpp
  LIBS sorv_engine_test_support Qt6::Test)

sorv_add_test(engine_routes_test LABELS engine
  SOURCES engine_routes_test.cpp
  LIBS sorv_engine_test_support)

sorv_add_test(engine_ui_timer_test LABELS engine
  SOURCES engine_ui_timer_test.cpp
  LIBS sorv_engine_test_support)

# The main thread and a render thread at once (also under ThreadSanitizer: scripts/checked).
sorv_add_test(engine_threads_test LABELS engine
  SOURCES engine_threads_test.cpp
  LIBS sorv_engine_test_support Qt6::Test
  TIMEOUT 300)

sorv_add_test(engine_health_test LABELS engine
  SOURCES engine_health_test.cpp repeated_event_log_test.cpp engine_take_effects_test.cpp
  LIBS sorv_engine_test_support
  TIMEOUT 180)

# Live: the JACK dummy server (the rig's, or a private one the test starts by PID).
add_library(sorv_jack_rig STATIC jack_rig.cpp jack_server_places.cpp)
target_include_directories(sorv_jack_rig PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(sorv_jack_rig PUBLIC PkgConfig::jack)

sorv_add_test(engine_live_test LABELS engine live
  SOURCES engine_live_test.cpp
  LIBS sorv_engine_test_support sorv_jack_rig sorv_test_live_jack Qt6::Test
  TIMEOUT 180)

# The process's JACK clients (the device's and MIDI's) closed right after one another.
sorv_add_test(jack_clients_live_test LABELS engine live
  SOURCES jack_clients_live_test.cpp
  LIBS sorv_audio_device sorv_midi_ports sorv_jack_rig sorv_test_live_jack
  TIMEOUT 120)

# Every path of the render pass under the watch of allocations, locks, logs and signals.
sorv_add_test(engine_realtime_paths_test LABELS engine
  SOURCES engine_realtime_paths_test.cpp
  LIBS sorv_engine_test_support sorv_test_realtime_watch Qt6::Test)
add_dependencies(engine_realtime_paths_test sorv_test_fx_plugins)

# A render that never comes back from an effect.
sorv_add_test(engine_hung_render_live_test LABELS engine live
  SOURCES engine_hung_render_live_test.cpp
  LIBS sorv_engine_test_support sorv_test_live_jack Qt6::Test
  TIMEOUT 120)

sorv_add_test(engine_alloc_test LABELS engine live
  SOURCES engine_alloc_test.cpp
  LIBS sorv_engine_test_support sorv_test_live_jack sorv_midi_ports sorv_test_realtime_watch
  TIMEOUT 120)

sorv_add_test(audio_tap_test LABELS engine
  SOURCES audio_tap_test.cpp
  LIBS sorv_engine)

# The rig the live tests stand on: its probes and its servers.
sorv_add_test(jack_rig_live_test LABELS engine live
  SOURCES jack_rig_live_test.cpp
  LIBS sorv_jack_rig sorv_test_live_jack Qt6::Test
  TIMEOUT 180)

# The process's one JACK client: slots, remembered connections, a server found again.
sorv_add_test(jack_client_live_test LABELS engine live
  SOURCES jack_client_live_test.cpp
  LIBS sorv_audio_device sorv_jack_rig sorv_test_live_jack Qt6::Test
  TIMEOUT 180)

# The watch of allocations and locks that the real-time tests use, shown to see each kind.
sorv_add_test(realtime_watch_test LABELS engine
  SOURCES realtime_watch_test.cpp
  LIBS sorv_test_realtime_watch)
