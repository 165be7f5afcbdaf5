# fuzz_meta_json: the lenient "meta.json" reader and its round trip through the writer.
# The model libraries get coverage instrumentation here so the fuzzer sees inside the decoder.
set(_sorv_fuzz_flags -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
foreach(_lib sorv_files sorv_vibe sorv_model)
  target_compile_options(${_lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
endforeach()
add_executable(fuzz_meta_json fuzz_meta_json.cpp)
target_link_libraries(fuzz_meta_json PRIVATE sorv_model)
target_compile_options(fuzz_meta_json PRIVATE ${_sorv_fuzz_flags})
target_link_options(fuzz_meta_json PRIVATE ${_sorv_fuzz_flags})
