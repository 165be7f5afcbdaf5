# Owning handles for FFmpeg's C objects and its error text; the areas that decode or encode media
# through FFmpeg link sorv_ffmpeg.
sorv_add_library(sorv_ffmpeg ffmpeg_handles.cpp)
target_link_libraries(sorv_ffmpeg PUBLIC sorv_files Qt6::Core PkgConfig::libavformat PkgConfig::libavcodec PkgConfig::libavutil)
