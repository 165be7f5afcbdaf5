#pragma once

namespace sorv {

// The canvas host's QML types (RecordingCanvas, made only by the screen; ZoomPanGestureItem) under `uri`; called by the
// recording screen's registration.
void registerCanvasHostTypes(const char* uri);

} // namespace sorv
