#pragma once

// Rebuilds a capture that was cut short (the app was killed while it recorded) into a whole,
// playable MP4: every packet that can still be read is copied, in order, into a new file. The
// capture is written as fragments, so everything up to the last whole fragment survives. Any
// thread. Built into the media module (platform/media/media_module.h); the app reaches it through the
// entry below.

#include <QString>

namespace sorv {

// Writes `rawPath` (through a hidden temporary beside it) from what `capturePath` still holds.
// False, with nothing written, when no picture can be read from it.
bool rebuildCapture(const QString& capturePath, const QString& rawPath);

// The media module's entry that runs rebuildCapture.
inline constexpr const char* kRebuildCaptureEntry = "sorv_media_rebuild_capture";
using RebuildCaptureEntry = bool(const QString& capturePath, const QString& rawPath);

} // namespace sorv
