# The sketch store: the folder per sketch, load-time repair, publishing to the family registry,
# background take saving, audio import and the capture inbox.
sorv_add_library(sorv_sketches
  tape_layout.cpp
  tape_render.cpp
  sorv_store.cpp
  suite_publisher.cpp
  audio_import.cpp
  sketch_repair.cpp
  sketch_description.cpp
  sketch_files.cpp
  sketch_list_reader.cpp
  sketch_folder_names.cpp
  take_saver.cpp
  capture_inbox.cpp
  sorv_store_list_model.cpp
)
target_link_libraries(sorv_sketches PUBLIC sorv_model sorv_mixer sorv_suite sorv_files sorv_platform sorv_background_turn Qt6::Core Qt6::Concurrent PRIVATE sorv_thread_handoff)
