# All-or-nothing file writes, the ".part" sweep, failure classification and the JSON coding
# rules of every saved format. Other areas link sorv_files.
sorv_add_library(sorv_files
  file_error.cpp
  atomic_file.cpp
  held_file.cpp
  regular_file.cpp
  json_coding.cpp
  json_salvage.cpp
  safe_name.cpp
)
target_link_libraries(sorv_files PUBLIC Qt6::Core nlohmann_json::nlohmann_json)
