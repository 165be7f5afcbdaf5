#pragma once

// The import journey that the full-size and compact tests walk.

#include <QSize>
#include <QString>

namespace sorv::test {

// Import: FOLDERS → IMPORT FILE picks a WAV, an MP3 and a FLAC at once → each is a row that
// shows its waveform → each opens and plays. Leaves <build>/screenshots/journey-<shot>.png.
void importFiles(QSize size, const QString& shot);

} // namespace sorv::test
