# The real-time audio engine: render core, transport, scrub, health, input processing. The
# spectrum of its live input is sorv_dsp's.
sorv_add_library(sorv_engine
  health.cpp
  input_processor.cpp
  input_routing.cpp
  level_batch.cpp
  lifecycle_queue.cpp
  render_core.cpp
  render_scrub.cpp
  render_play_fade.cpp
  render_hand_off_reader.cpp
  sorv_audio_engine.cpp
  engine_transport.cpp
  engine_runner.cpp
  engine_input_watch.cpp
  engine_routes.cpp
  engine_scrub.cpp
  engine_setup.cpp
  engine_ui_timer.cpp
  repeated_event_log.cpp
)
target_link_libraries(sorv_engine PUBLIC sorv_realtime Qt6::Core sorv_audio_device sorv_model sorv_fx sorv_dsp sorv_platform PRIVATE sorv_thread_handoff)
sorv_qml_types_in(sorv_engine)
