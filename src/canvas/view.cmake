# The canvas as a Qt Quick item with its timelines, gesture and loop grips (app builds only).
if(SORV_BUILD_APP)
  sorv_add_library(sorv_canvas_view
    brush_waveform_view.cpp
    canvas_items.cpp
  )
  target_link_libraries(sorv_canvas_view PUBLIC sorv_painters Qt6::Quick Qt6::Qml)
endif()
