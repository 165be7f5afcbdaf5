sorv_add_test(background_turn_tests LABELS store
  SOURCES background_turn_test.cpp
  LIBS sorv_background_turn)
