# The canvas painters: layout helpers, rendered-image properties, leaf pops and the gem.
sorv_add_test(canvas_painters_test LABELS canvas GUI
  SOURCES
    painters/layout_test.cpp
    painters/image_property_test.cpp
    painters/leaf_juice_test.cpp
    painters/gem_test.cpp
    painters/gesture_logic_test.cpp
  LIBS sorv_canvas_scene
  TIMEOUT 300)
