if(TARGET sorv_save_status_qml)
  sorv_add_test(save_status_view_tests LABELS store GUI
    SOURCES take_save_status_view_test.cpp
    LIBS sorv_save_status_qml Qt6::Quick Qt6::Qml Qt6::Test)
endif()
