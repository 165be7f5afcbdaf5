// The spectral picture of every layer: each new layer's, made from the take's own layer tape once
// it is cut, and the pictures a sketch saved without them gets from its tape when it opens.
#include "screens/recording/recording_session.h"

#include "store/sorv_tape.h"

#include <algorithm>

namespace sorv {

void RecordingSession::refreshLayerSnapshot(std::shared_ptr<SorvTape> layerTape, std::int64_t from, std::int64_t to,
                                            std::size_t index)
{
    QPointer<RecordingSession> self(this);
    analyzeLayer(*layerTape, from, to, index, [self](bool landed) {
        if (landed)
            self->saveSketch();
    });
}

void RecordingSession::analyzeMissingSpectra()
{
    if (!services_.analyzeSpectrum)
        return;
    analyzeMissingFrom(0, local_.layerSnapshots.size(), clearGeneration_, false);
}

void RecordingSession::analyzeMissingFrom(std::size_t index, std::size_t end, std::uint64_t generation,
                                          bool anyLanded)
{
    // One layer at a time, so a sketch of many takes never holds more than one layer's audio in
    // copies, and the sketch is written once at the end. Only the layers the sketch opened with:
    // a take of this visit brings its own picture, and a clear ends the run.
    const auto& layers = local_.layerSnapshots;
    const std::int64_t written = tape_ ? tape_->writeEnd() : 0;
    end = std::min(end, layers.size());
    while (index < end &&
           (layers[index].spectral || layers[index].lengthSamples < 1 || layers[index].startSample >= written))
        ++index;
    if (index >= end || generation != clearGeneration_) {
        if (anyLanded)
            saveSketch();
        return;
    }
    const WaveformLayer& layer = layers[index];
    QPointer<RecordingSession> self(this);
    analyzeLayer(*tape_, layer.startSample, layer.startSample + layer.lengthSamples, index,
                 [self, index, end, generation, anyLanded](bool landed) {
                     if (landed)
                         emit self->sketchChanged();
                     self->analyzeMissingFrom(index + 1, end, generation, anyLanded || landed);
                 });
}

void RecordingSession::analyzeLayer(const SorvTape& tape, std::int64_t from, std::int64_t to, std::size_t index,
                                    std::function<void(bool landed)> landed)
{
    if (!services_.analyzeSpectrum)
        return;
    // The picture lands on the layer it was made for: same clear generation, same layer.
    const std::uint64_t generation = clearGeneration_;
    const WaveformLayer& target = local_.layerSnapshots[index];
    const std::int64_t start = target.startSample;
    const Date created = target.createdAt;
    auto analysis = services_.analyzeSpectrum(tape, from, to);
    auto spectral = std::make_shared<std::vector<float>>();
    QPointer<RecordingSession> self(this);
    services_.offload([analysis = std::move(analysis), spectral] { *spectral = analysis(); },
                      [self, spectral, index, generation, start, created, landed = std::move(landed)] {
                          if (!self)
                              return;
                          if (self->clearGeneration_ != generation || index >= self->local_.layerSnapshots.size()) {
                              landed(false);
                              return;
                          }
                          WaveformLayer& layer = self->local_.layerSnapshots[index];
                          if (layer.startSample != start || !(layer.createdAt == created)) {
                              landed(false);
                              return;
                          }
                          layer.spectral = std::move(*spectral);
                          landed(true);
                      });
}

} // namespace sorv
