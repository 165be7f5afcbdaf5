# The media module's loader (FFmpeg itself lives in the module, see src/CMakeLists.txt): the areas
# that decode or encode media reach the module's entries through it.
sorv_add_library(sorv_media_module media_module.cpp program_folder.cpp)
target_link_libraries(sorv_media_module PUBLIC Qt6::Core PRIVATE sorv_platform ${CMAKE_DL_LIBS})
