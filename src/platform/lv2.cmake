# The LV2 host layer over lilv: installed effects, instances, parameters and saved state.
# Nothing outside these files includes lilv.
sorv_add_library(sorv_lv2
  lv2_world.cpp
  lv2_effect_unit.cpp
  lv2_host.cpp
)
target_link_libraries(sorv_lv2 PUBLIC Qt6::Core PRIVATE PkgConfig::lilv_0)

# Plug-in UIs in windows of their own, through suil on an X display.
sorv_add_library(sorv_lv2_window
  lv2_window_host.cpp
)
target_link_libraries(sorv_lv2_window PUBLIC sorv_lv2 Qt6::Core PRIVATE PkgConfig::lilv_0 PkgConfig::suil_0 PkgConfig::x11)
