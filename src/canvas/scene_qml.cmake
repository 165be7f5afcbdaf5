# The QML pieces of the scenes and the kit (app builds only): the timeline strip's Quick item,
# the registration of the types they use, and their QML files in the app's module.
if(SORV_BUILD_APP)
  sorv_add_library(sorv_scene_qml
    waterfall_timeline_item.cpp
    scene_qml_types.cpp
  )
  target_link_libraries(sorv_scene_qml PUBLIC sorv_scene_painters sorv_scene_kit Qt6::Quick Qt6::Qml)
  sorv_add_qml(
    WaterfallTimeline.qml
    ../look/SorvSheetChrome.qml
    ../look/SorvSectionHeader.qml
    ../look/QXToolButtonStyle.qml
    ../look/QXWorkBar.qml
  )
endif()
