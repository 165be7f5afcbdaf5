#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

namespace sorv::QXSocial {

// Writes the image as a JPEG of at most maxBytes to `path`, trading quality first (0.85, 0.7,
// 0.55, 0.4) and size second (0.7 of the width and height per pass, four passes, never below 320
// wide). Returns the path when written; nothing when no encoding fits or the write fails (a file
// already at the path survives when no encoding fits). Any thread.
std::optional<QString> fitJPEG(const QImage& image, const QString& path, std::int64_t maxBytes);

} // namespace sorv::QXSocial
