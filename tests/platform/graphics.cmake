# Which scene graph a launch picks: the user's choice, the software one on an emulated GPU, or
# Qt's default.
sorv_add_test(scene_graph_choice_test LABELS app SOURCES scene_graph_choice_test.cpp LIBS sorv_graphics)
