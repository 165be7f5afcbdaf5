#pragma once

// Runs the waterfall analysis of a committed take off the main thread. The audio it reads is
// copied out of the tape on the main thread when the analysis starts, so the worker never
// touches the live tape (which the engine writes and may grow); the result names the take it
// was computed for by identity, not by its index in the list.
//
// Threads: main thread only; the analysis runs on a pool of one thread, which reads only its copy,
// and its result comes back as a queued call to this object.

#include "store/model/waveform_layer.h"

#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <vector>

namespace sorv {

class SorvTape;

class WaterfallAnalysis : public QObject {
    Q_OBJECT
public:
    // What identifies a take across edits of the layer list.
    struct LayerKey {
        std::int64_t startSample = 0;
        std::int64_t lengthSamples = 0;
        double createdAt = 0.0;
        friend bool operator==(const LayerKey&, const LayerKey&) = default;
    };
    static LayerKey keyOf(const WaveformLayer& layer);

    explicit WaterfallAnalysis(QObject* parent = nullptr);
    ~WaterfallAnalysis() override;

    // Analyses frames [startFrame, the tape's write end) for `layer`; false (and nothing runs)
    // when the range is empty. Main thread.
    bool start(const SorvTape& tape, std::int64_t startFrame, const WaveformLayer& layer);
    // Results of analyses started before this call are dropped (the canvas was cleared).
    void clear();
    // Waits for the running analysis, if any (tests, shutdown).
    void waitForDone();

    // Stores `spectral` on the layer `key` names; false when that take is gone.
    static bool apply(std::vector<WaveformLayer>& layers, const LayerKey& key, std::vector<float> spectral);

signals:
    void analyzed(const sorv::WaterfallAnalysis::LayerKey& key, const std::vector<float>& spectral);

private:
    QThreadPool pool_;
    std::uint64_t generation_ = 0;
};

} // namespace sorv
