# The recording screen's controls: the transport bar and cluster, the moon pickers and menus, the
# moon menu and spatial overlays, the top bar. Controllers are QtCore/QtQml; the views are QML, in the screen's
# module (recording_screen.cmake).
sorv_add_library(sorv_recording_controls
  moon_geometry.cpp
  closed_form_spring.cpp
  moon_menu_state.cpp
  moon_picker.cpp
  moon_menus.cpp
  transport_controls.cpp
  spatial_overlay.cpp
  top_bar.cpp
)
target_link_libraries(sorv_recording_controls PUBLIC sorv_recording sorv_kit Qt6::Core Qt6::Gui)
sorv_qml_types_in(sorv_recording_controls)

