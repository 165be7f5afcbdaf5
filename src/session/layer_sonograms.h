#pragma once

// The spectral pictures of one open sketch's layers. A layer cut from a take gets its picture from
// the layer tape as soon as it is cut; the layers the sketch opened with that were saved without
// one get theirs from the sketch's tape, one layer after another, and the sketch is saved once
// they are all in. A clear ends every analysis still running: no picture lands on a layer of the
// wiped sketch.
//
// Threads: main thread only. It belongs to a RecordingSession, whose sketch, tape and services it
// uses. The analysis runs through the session's offload; its result comes back on the main
// thread, where it is dropped when the spectra are gone, the sketch was cleared or the layer is
// no longer the one it was made for.

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace sorv {

class RecordingSession;
class SorvTape;

class LayerSonograms : public QObject {
    Q_OBJECT

public:
    explicit LayerSonograms(RecordingSession& session);

    // Analyses frames [from, to) of `layerTape` for layer `index`, a layer just cut from a take;
    // the sketch is saved when the picture lands.
    void analyzeCut(std::shared_ptr<SorvTape> layerTape, std::int64_t from, std::int64_t to, std::size_t index);
    // Gives every layer saved without a spectral picture its picture, made from the sketch's tape
    // over the layer's span. Called once the tape is open.
    void analyzeMissing();
    // The sketch was wiped: no picture still being made lands.
    void forget() { ++clearGeneration_; }

private:
    void analyzeMissingFrom(std::size_t index, std::size_t end, std::uint64_t generation, bool anyLanded);
    // Analyses frames [from, to) of `tape` for layer `index`, then calls `landed` on the main
    // thread with whether the picture landed on that layer (false when the layer changed or the
    // sketch was cleared meanwhile; when the spectra are gone, `landed` is not called).
    void analyzeLayer(const SorvTape& tape, std::int64_t from, std::int64_t to, std::size_t index,
                      std::function<void(bool landed)> landed);

    RecordingSession& session_;
    // Bumped by every clear, so a spectral picture never lands on a layer of the wiped sketch.
    std::uint64_t clearGeneration_ = 0;
};

} // namespace sorv
