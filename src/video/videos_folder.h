#pragma once

// The platform's photo library on a desktop: the user's Videos folder. A finished screen video is
// copied in under a name made from its sketch's title, never over a file already there. Any
// thread (the capture's worker calls it).

#include "video/video_capture.h"

#include <QString>

namespace sorv::VideosFolder {

// $XDG_VIDEOS_DIR when it is an absolute path, else the desktop's Videos folder, else ~/Videos.
QString location();

// The file name for the n-th try (1, 2, 3 …) of a title: "<title>.mp4", "<title> 2.mp4" … One
// visible path component of at most 255 bytes: separators, control characters and ":" become "-",
// leading dots and spaces go, and an empty title is "Sorv video".
QString videoFileName(const QString& title, int attempt = 1);

// Copies `video` into `folder` (created when missing) under videoFileName(title, n) with the
// first n whose name is free. The copy is written under a short hidden name of its own and then
// linked to its final name, so a name is never replaced and never half-written.
// accessOff: the folder can't be made or written; failed: the copy itself failed. `savedAs` gets
// the copy's path when it was saved.
VideosFolderSave save(const QString& video, const QString& title, const QString& folder, QString* savedAs = nullptr);

} // namespace sorv::VideosFolder
