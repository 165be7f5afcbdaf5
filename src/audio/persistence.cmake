# What an engine keeps between runs: its stored settings, the effect chain's restore and save, and
# the family's newer shared patch. The engine's owner makes it and hands it to the engine.
sorv_add_library(sorv_engine_persistence
  engine_settings.cpp
  fx_persistence.cpp
  stored_engine_persistence.cpp
)
target_link_libraries(sorv_engine_persistence PUBLIC Qt6::Core sorv_engine sorv_fx sorv_platform)
