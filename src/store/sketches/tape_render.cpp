/*
 * Turns a sketch's raw tape into its WAV: it checks that there is something to render, picks the
 * channel layout from the file's size and passes the work to TapeWriter, whose status is returned
 * unchanged.
 */
#include "store/sketches/tape_render.h"

#include "store/model/tape_writer.h"
#include "store/sketches/tape_layout.h"

#include <QFileInfo>

namespace sorv {

FileStatus renderWavFromTape(const SketchTapeFiles& sketch, const std::function<bool()>& goOn)
{
    // A negative length is refused here too, before the disk is touched.
    if (sketch.lengthSamples < 1)
        return FileError::plain("nothing recorded");
    const QFileInfo tape(sketch.tapePath);
    if (!tape.isFile())
        return FileError::plain("no tape at " + sketch.tapePath.toStdString());
    // Bounded by the sketch's length: the file's size is only a claim.
    const bool mono = tapeIsLegacyMono(tape.size(), sketch.lengthSamples, sketch.channels);
    return TapeWriter::renderFile(sketch.tapePath, sketch.wavPath, sketch.sampleRate, mono, sketch.lengthSamples, goOn);
}

} // namespace sorv
