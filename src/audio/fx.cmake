# The live-input effect chain, its saved and family-shared state, and the engine's stored settings.
sorv_add_library(sorv_fx
  input_fx_chain.cpp
)
target_link_libraries(sorv_fx PUBLIC Qt6::Core)
