/*
 * Gathers the sketch, the take and the engine into one TimelineInputs and passes it to the free
 * mapping functions. Each query builds its inputs anew, so results follow the current state; only
 * the live take's strokes are kept between calls.
 */
#include "session/session_timeline.h"

#include "audio/sorv_audio_engine.h"
#include "session/recording_session.h"

#include <algorithm>

namespace sorv {

TimelineInputs SessionTimeline::inputs() const
{
    const SorvRecording& sketch = session_.sketch();
    TimelineInputs in;
    in.lengthSamples = sketch.lengthSamples;
    // Layers and levels are borrowed by pointer, so the inputs are for immediate use and must not
    // outlive the sketch or engine.
    in.layers = &sketch.layerSnapshots;
    in.isOverdubbing = take_.isOverdubbing();
    in.liveStartSample = take_.liveStartSample();
    const SorvAudioEngine* engine = session_.engine();
    // The fields below keep their defaults without an engine.
    if (!engine)
        return in;
    in.isRecording = engine->transport().isRecording();
    in.levels = &engine->levels();
    in.elapsedSamples = engine->elapsedSamples();
    in.sampleRate = engine->sampleRate();
    in.recordLoopActive = engine->transport().recordLoopActive();
    in.loopStartSample = engine->loopStartSample();
    in.loopEndSample = engine->loopEndSample();
    in.duration = engine->transport().duration();
    in.currentTime = engine->transport().currentTime();
    return in;
}

std::optional<WaveformLayer> SessionTimeline::liveTakeLayer() const
{
    // The qualifier is needed: unqualified, the name would find this member instead of the free
    // function.
    return sorv::liveTakeLayer(inputs(), session_.services().now(), &live_);
}

std::int64_t SessionTimeline::frames() const
{
    return sorv::timelineFrames(inputs());
}

double SessionTimeline::seconds() const
{
    const SorvAudioEngine* engine = session_.engine();
    // For example, 96000 frames at 48000 Hz give 2 seconds.
    return double(frames()) / std::max(engine ? engine->sampleRate() : 0.0, 1.0);
}

std::optional<double> SessionTimeline::cursorFraction() const
{
    return sorv::cursorFraction(inputs());
}

std::vector<float> SessionTimeline::columnPeaks(int count) const
{
    return sorv::columnPeaks(inputs(), count, liveTakeLayer());
}

std::vector<InkBand> SessionTimeline::inkBands() const
{
    return sorv::inkBands(inputs(), InkColors{session_.displayColor(), look_.pickedColor()}, liveTakeLayer());
}

} // namespace sorv
