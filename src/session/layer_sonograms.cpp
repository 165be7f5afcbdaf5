/*
 * Makes spectral pictures for sketch layers and stores each one in the working copy. Both entry
 * points, one for a fresh cut and one for a run over older layers, end in analyzeLayer, which
 * prepares the analysis on the main thread, offloads it and checks the layer again before storing
 * the result. The clear generation, taken when an analysis starts and compared when it ends, is
 * what makes results from before a clear drop out.
 */
#include "session/layer_sonograms.h"

#include "session/recording_session.h"
#include "store/model/sorv_tape.h"

#include <QPointer>

#include <algorithm>

namespace sorv {

LayerSonograms::LayerSonograms(RecordingSession& session) : QObject(&session), session_(session)
{}

void LayerSonograms::analyzeCut(std::shared_ptr<SorvTape> layerTape, std::int64_t from, std::int64_t to,
                              std::size_t index)
{
    // analyzeLayer calls back only while this object exists, so the callback uses `self`
    // unchecked. The tape is read before analyzeLayer returns, so it isn't captured.
    QPointer<LayerSonograms> self(this);
    analyzeLayer(*layerTape, from, to, index, [self](bool landed) {
        if (landed)
            self->session_.saveSketch();
    });
}

void LayerSonograms::analyzeMissing()
{
    if (!session_.services().analyzeSpectrum)
        return;
    // The layer count is fixed here, so layers added during the run stay outside it.
    analyzeMissingFrom(0, session_.workingCopy().layerSnapshots.size(), clearGeneration_, false);
}

void LayerSonograms::analyzeMissingFrom(std::size_t index, std::size_t end, std::uint64_t generation, bool anyLanded)
{
    // One layer at a time, so a sketch of many takes never holds more than one layer's audio in
    // copies, and the sketch is written once at the end. Only the layers the sketch opened with:
    // a take of this visit brings its own picture, and a clear ends the run.
    const auto& layers = session_.workingCopy().layerSnapshots;
    // Without a tape this is 0, which skips layers starting at 0 or later before the tape is
    // dereferenced below. With 48000 frames written, a layer starting at 48000 is skipped and one
    // starting at 47999 is analysed.
    const std::int64_t written = session_.tape() ? session_.tape()->writeEnd() : 0;
    // The list may have shrunk since the previous step, so the bound is clamped each time.
    end = std::min(end, layers.size());
    while (index < end &&
           (layers[index].spectral || layers[index].lengthSamples < 1 || layers[index].startSample >= written))
        ++index;
    // The run ends at the last layer or after a clear, and writes the sketch only if some picture
    // landed.
    if (index >= end || generation != clearGeneration_) {
        if (anyLanded)
            session_.saveSketch();
        return;
    }
    const WaveformLayer& layer = layers[index];
    QPointer<LayerSonograms> self(this);
    analyzeLayer(*session_.tape(), layer.startSample, layer.startSample + layer.lengthSamples, index,
                 [self, index, end, generation, anyLanded](bool landed) {
                     // Each landed picture is announced at once, while the save waits for the end
                     // of the run.
                     if (landed)
                         emit self->session_.sketchChanged();
                     // A picture that was dropped doesn't stop the run; the next call decides
                     // whether to go on.
                     self->analyzeMissingFrom(index + 1, end, generation, anyLanded || landed);
                 });
}

void LayerSonograms::analyzeLayer(const SorvTape& tape, std::int64_t from, std::int64_t to, std::size_t index,
                                std::function<void(bool landed)> landed)
{
    // Here `landed` is not called either, so a caller can't count on an answer without an
    // analyser.
    if (!session_.services().analyzeSpectrum)
        return;
    // The picture lands on the layer it was made for: same clear generation, same layer.
    const std::uint64_t generation = clearGeneration_;
    // This reference is used only before the offload. The start and creation date are copied,
    // because the list can change while the analysis runs and the index alone wouldn't identify
    // the layer.
    const WaveformLayer& target = session_.workingCopy().layerSnapshots[index];
    const std::int64_t start = target.startSample;
    const Date created = target.createdAt;
    auto analysis = session_.services().analyzeSpectrum(tape, from, to);
    // The worker fills this shared buffer and the main thread reads it only once the work is done.
    auto spectral = std::make_shared<std::vector<float>>();
    QPointer<LayerSonograms> self(this);
    session_.services().offload([analysis = std::move(analysis), spectral] { *spectral = analysis(); },
                                [self, spectral, index, generation, start, created, landed = std::move(landed)] {
                                    if (!self)
                                        return;
                                    // The bounds test must come before the layer is looked up
                                    // again by index.
                                    if (self->clearGeneration_ != generation ||
                                        index >= self->session_.workingCopy().layerSnapshots.size()) {
                                        landed(false);
                                        return;
                                    }
                                    WaveformLayer& layer = self->session_.workingCopy().layerSnapshots[index];
                                    if (layer.startSample != start || !(layer.createdAt == created)) {
                                        landed(false);
                                        return;
                                    }
                                    layer.spectral = std::move(*spectral);
                                    landed(true);
                                });
}

} // namespace sorv
