/*
 * Fills an in-memory tape with one constant stereo level, marks how far it is written, then has
 * TapeWriter write both files.
 */
#include "support/steady_tape.h"

#include "store/model/sorv_tape.h"
#include "store/model/tape_writer.h"

namespace sorv::test {

bool writeSteadyTapeAndRender(const QString& tapePath, const QString& renderPath, std::int64_t frames, float level)
{
    auto tape = SorvTape::make(frames, 48000.0, 0.0);
    if (!tape.ok())
        return false;
    float* samples = (*tape)->buffer();
    // Channels are interleaved: frame 3 fills samples[6] and samples[7].
    for (std::int64_t f = 0; f < frames; ++f)
        samples[2 * f] = samples[2 * f + 1] = level;
    (*tape)->setWriteEnd(frames);
    std::int64_t bytes = 0;
    return TapeWriter(**tape).writeTapeAndRender(tapePath, renderPath, frames, bytes, nullptr).ok();
}

} // namespace sorv::test
