# MIDI control (label midi); the live test needs the JACK server (label live, lock jack).
sorv_add_test(midi_test LABELS midi
  SOURCES midi/midi_test.cpp
  LIBS sorv_midi Qt6::Test)

# One ctest entry, so the JACK lock covers the whole binary.
add_executable(midi_jack_live_test midi/midi_jack_live_test.cpp)
target_link_libraries(midi_jack_live_test PRIVATE sorv_test_main_core sorv_midi PkgConfig::jack Qt6::Test
  GTest::gtest)
add_test(NAME midi_jack_live COMMAND midi_jack_live_test)
set_tests_properties(midi_jack_live PROPERTIES LABELS "midi;live" ${SORV_LIVE_TEST_PROPERTIES} TIMEOUT 180)

# The controller on the process's JACK client: a server that starts late, the user's patchbay.
sorv_add_test(midi_patchbay_live_test LABELS midi live
  SOURCES midi/midi_patchbay_live_test.cpp
  LIBS sorv_midi sorv_audio_device sorv_jack_rig sorv_test_live_jack Qt6::Test
  TIMEOUT 180)
target_include_directories(midi_patchbay_live_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/midi)
