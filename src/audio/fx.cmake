# The live-input effect chain and its saved and family-shared state.
sorv_add_library(sorv_fx
  input_fx_chain.cpp
  fx_chain_state.cpp
  shared_fx_patch.cpp
)
target_link_libraries(sorv_fx PUBLIC Qt6::Core sorv_files sorv_lv2 sorv_platform)
