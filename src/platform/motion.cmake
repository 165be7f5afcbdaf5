# Device tilt: QtSensors' accelerometer when the module is installed, otherwise no sensor.
sorv_add_library(sorv_motion motion_manager.cpp)
target_link_libraries(sorv_motion PUBLIC Qt6::Core)
find_package(Qt6 QUIET COMPONENTS Sensors)
if(TARGET Qt6::Sensors)
  target_link_libraries(sorv_motion PRIVATE Qt6::Sensors)
  target_compile_definitions(sorv_motion PRIVATE SORV_HAVE_QTSENSORS)
endif()
