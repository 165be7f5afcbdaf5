# FIFOs in place of the files the store, publishing, the registry and the inbox read.
sorv_add_test(store_fifo_tests LABELS store TIMEOUT 60
  SOURCES fifo_files_test.cpp store_test_support.cpp
  LIBS sorv_sketches Qt6::Test)
