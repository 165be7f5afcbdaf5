# What the take-save status line and pull-out tab show, derived from the take saver, and the
# objects their QML binds to.
sorv_add_library(sorv_save_status
  take_save_rows.cpp
  take_save_views.cpp
)
target_link_libraries(sorv_save_status PUBLIC sorv_sketches Qt6::Core)
sorv_add_qml(TakeSaveStatus.qml)
