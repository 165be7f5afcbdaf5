# The LV2 host layer over lilv: installed effects, instances, parameters and saved state.
# Nothing outside these files includes lilv.
sorv_add_library(sorv_lv2
  lv2_world.cpp
  lv2_effect_unit.cpp
  lv2_host.cpp
)
target_link_libraries(sorv_lv2 PUBLIC Qt6::Core PRIVATE PkgConfig::lilv_0)
