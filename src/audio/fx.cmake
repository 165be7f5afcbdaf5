# The live-input effect chain, its saved and family-shared state, and the engine's stored settings.
sorv_add_library(sorv_fx
  input_fx_chain.cpp
  fx_chain_apply.cpp
  fx_chain_state.cpp
  shared_fx_patch.cpp
  fx_persistence.cpp
  engine_settings.cpp
  engine_fx_hooks.cpp
)
# sorv_engine links this library too (its render pass runs the chain); the stored settings need
# the engine's input processor, so the two static libraries refer to each other.
target_link_libraries(sorv_fx PUBLIC Qt6::Core sorv_files sorv_lv2 sorv_platform sorv_engine)
