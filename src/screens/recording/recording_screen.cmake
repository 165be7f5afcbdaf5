# The recording screen's shell: the open screen (its engine, session, simulations and canvas
# host, lifecycle, status stack, presentation and the wiring of its ways out) and the navigation
# between the library and it.
sorv_add_library(sorv_recording_screen
  recording_screen_controller.cpp
  sheet_presenter.cpp
  sketch_opening.cpp
  tape_loader.cpp
  intent_arm.cpp
  screen_visit.cpp
  recording_status.cpp
  recording_screens.cpp
  share_wiring.cpp
  video_wiring.cpp
)
target_link_libraries(sorv_recording_screen PUBLIC sorv_recording sorv_recording_controls sorv_recording_canvas sorv_launch sorv_engine
  sorv_sketches sorv_midi sorv_share sorv_video_screen sorv_motion sorv_save_status sorv_settings sorv_sim sorv_scene_sim sorv_painters sorv_dsp
  Qt6::Core)
sorv_qml_types_in(sorv_recording_screen)

# The module "Sorv.Recording": the screen's views, its controls' and its canvas host's, and its types
# as QML sees them (app builds only).
if(SORV_BUILD_APP)
  sorv_add_library(sorv_recording_qml
    recording_qml_types.cpp
    recording_qml_types.h
  )
  target_link_libraries(sorv_recording_qml PUBLIC sorv_recording_screen sorv_recording_controls sorv_recording_canvas_view
    sorv_share_qml sorv_settings_qml sorv_effects_qml sorv_video_screen_qml sorv_video_qml sorv_save_status_qml sorv_canvas_view
    sorv_kit_qml sorv_look_qml Qt6::Qml)
  sorv_add_qml_module(sorv_recording_qml URI Sorv.Recording QML_FILES
    RecordingScreen.qml
    RecordingStatusStack.qml
    RecordingDialog.qml
    RecordingCanvasHost.qml
    RecordingBottomBar.qml
    MoonDisc.qml
    MoonPicker.qml
    MoonMenuRow.qml
    MoonCapsule.qml
    SpatialPad.qml
    TransportBar.qml
    TransportCluster.qml
    TransportGlyph.qml
    TransportGlyphButton.qml
    AudioSettingsMenu.qml
    RecordDisc.qml
    MoonMenuOverlay.qml
    SpatialOverlay.qml
    RecordingTopBar.qml
  )
endif()
