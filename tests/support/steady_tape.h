#pragma once

// A sketch's tape whose every frame holds one level on both channels, written with its render as
// the app writes them: for tests that need a library's audio on disk and don't care what it sounds
// like.

#include <QString>

#include <cstdint>

namespace sorv::test {

// Writes `frames` frames of `level` at 48 kHz to `tapePath` and its render to `renderPath`; false
// when either can't be written.
bool writeSteadyTapeAndRender(const QString& tapePath, const QString& renderPath, std::int64_t frames,
                              float level = 0.25f);

} // namespace sorv::test
