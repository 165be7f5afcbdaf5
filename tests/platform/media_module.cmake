# The media module's loader, in platform_tests: the module built where the app looks for it, and one
# that is missing, broken or lacks an entry.
target_compile_definitions(platform_tests PRIVATE SORV_MEDIA_MODULE_FILE="$<TARGET_FILE:sorv_media>")

# The module found after the program file was replaced or removed under the running program: a
# probe that loads it as the app does (and links none) and a stand-in module that records where
# it was loaded from.
add_executable(media_module_probe media_module_probe.cpp)
target_link_libraries(media_module_probe PRIVATE sorv_media_module)
add_library(planted_media_module SHARED planted_media_module.cpp)
target_link_libraries(planted_media_module PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(platform_tests PRIVATE
  SORV_MODULE_PROBE="$<TARGET_FILE:media_module_probe>" SORV_PLANTED_MODULE="$<TARGET_FILE:planted_media_module>")
add_dependencies(platform_tests media_module_probe planted_media_module)
