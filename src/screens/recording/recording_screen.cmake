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

# The QML registration and the screen's view (app builds only).
if(SORV_BUILD_APP)
  sorv_add_library(sorv_recording_qml
    recording_qml_types.cpp
  )
  target_link_libraries(sorv_recording_qml PUBLIC sorv_recording_screen sorv_share_qml sorv_recording_controls_qml sorv_recording_canvas_view Qt6::Qml)
  sorv_add_qml(RecordingScreen.qml RecordingStatusStack.qml RecordingDialog.qml)
endif()
