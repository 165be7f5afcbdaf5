# What the take-save status line and pull-out tab show, derived from the take saver, and the
# objects their QML binds to.
sorv_add_library(sorv_save_status
  take_save_rows.cpp
  saver_state.cpp
  take_save_status_model.cpp
  take_save_pullout_model.cpp
)
target_link_libraries(sorv_save_status PUBLIC sorv_sketches Qt6::Core)
sorv_qml_types_in(sorv_save_status)

# The module "Sorv.Store": the status line's view (app builds only).
if(SORV_BUILD_APP)
  sorv_add_library(sorv_save_status_qml store_qml_types.h)
  target_link_libraries(sorv_save_status_qml PUBLIC sorv_save_status sorv_look_qml Qt6::Qml)
  sorv_add_qml_module(sorv_save_status_qml URI Sorv.Store QML_FILES TakeSaveStatus.qml)
endif()
