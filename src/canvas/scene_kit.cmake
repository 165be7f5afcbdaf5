# Logic of the kit's QML pieces (work bar, tool-button colours, palette colours for QML) and
# the waterfall analysis runner. QtCore/QtGui/Concurrent only, so tests drive it without QML.
sorv_add_library(sorv_scene_kit
  waterfall_analysis.cpp
  ${PROJECT_SOURCE_DIR}/src/look/qx_work_bar.cpp
  ${PROJECT_SOURCE_DIR}/src/look/qx_tool_button_style.cpp
  ${PROJECT_SOURCE_DIR}/src/look/sorv_look_colors.cpp
)
target_link_libraries(sorv_scene_kit PUBLIC sorv_scene_sim sorv_look sorv_model Qt6::Core Qt6::Gui Qt6::Concurrent)
