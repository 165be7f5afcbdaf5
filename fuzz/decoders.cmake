# One target per JSON reader of files from outside the app: the lost-take record, the family
# registry and shared item, the saved effect state and shared patch, the MIDI map. Their
# libraries get coverage instrumentation so the fuzzer sees inside the decoders.
set(_sorv_decoder_fuzz_flags -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
foreach(_lib sorv_suite sorv_sketches sorv_fx sorv_midi)
  target_compile_options(${_lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
endforeach()
foreach(_pair lost_take:sorv_sketches registry:sorv_suite suite_item:sorv_suite fx_state:sorv_fx midi_map:sorv_midi)
  string(REPLACE ":" ";" _pair ${_pair})
  list(GET _pair 0 _name)
  list(GET _pair 1 _lib)
  add_executable(fuzz_${_name} fuzz_${_name}.cpp)
  target_link_libraries(fuzz_${_name} PRIVATE ${_lib})
  target_compile_options(fuzz_${_name} PRIVATE ${_sorv_decoder_fuzz_flags})
  target_link_options(fuzz_${_name} PRIVATE ${_sorv_decoder_fuzz_flags})
endforeach()
