#pragma once

namespace sorv {

class VideoCapture;

// Registers the app's one VideoCapture as the singleton "VideoCapture" of "Sorv.Video" 1.0.
void registerVideoQmlTypes(VideoCapture& capture);

} // namespace sorv
