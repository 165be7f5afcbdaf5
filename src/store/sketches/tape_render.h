#pragma once

// A sketch's WAV render made again from its "tape.f32" when the render is missing: what the
// family registry and Send to Vindle hand out.
//
// Threads: any; it reads and writes only the files it is given.

#include "platform/files/file_error.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace sorv {

struct SketchTapeFiles {
    QString tapePath;
    QString wavPath;
    double sampleRate = 0.0;
    std::int64_t lengthSamples = 0;
    std::int64_t channels = 1;
};

// Renders the first `lengthSamples` frames of the tape, in the layout its size shows (legacy
// mono or stereo), as the WAV, written all-or-nothing. Fails with the reason when the sketch has
// no tape file or nothing recorded, or the render couldn't be written. `goOn` (when set) is asked
// before each piece (TapeWriter::renderFile).
FileStatus renderWavFromTape(const SketchTapeFiles& sketch, const std::function<bool()>& goOn = {});

} // namespace sorv
