/*
 * Snapshots a tape range, analyses it on a one-thread pool and queues the result back to this
 * object, which emits it with the take's key. Several starts run one after another, and
 * generation_ decides at delivery whether a result still counts. apply() finds a take by such a
 * key and stores the data.
 */
#include "canvas/waterfall_analysis/waterfall_analysis.h"

#include "canvas/scene_sim/waterfall_field.h"
#include "platform/threads/thread_handoff.h"
#include "store/model/sorv_tape.h"

namespace sorv {

WaterfallAnalysis::LayerKey WaterfallAnalysis::keyOf(const WaveformLayer& layer)
{
    return LayerKey{layer.startSample, layer.lengthSamples, layer.createdAt.seconds};
}

WaterfallAnalysis::WaterfallAnalysis(QObject* parent) : QObject(parent)
{
    pool_.setMaxThreadCount(1);
    pool_.setThreadPriority(QThread::LowPriority);
}

WaterfallAnalysis::~WaterfallAnalysis()
{
    ++generation_;
    // The worker uses `this` to queue its result, so the object must outlast it.
    pool_.waitForDone();
}

bool WaterfallAnalysis::start(const SorvTape& tape, std::int64_t startFrame, const WaveformLayer& layer)
{
    sim::WaterfallField::Snapshot snap = sim::WaterfallField::snapshot(tape, startFrame, tape.writeEnd());
    if (snap.empty)
        return false;
    const LayerKey key = keyOf(layer);
    const std::uint64_t generation = generation_;
    // The result comes back as a queued call to this object, dropped if it is gone by then.
    pool_.start(handedOver([this, snap = std::move(snap), key, generation] {
        std::vector<float> spectral = WaterfallSpectrum::analyze(snap);
        callQueued(this, [this, key, generation, spectral = std::move(spectral)] {
            // Compared in the queued call, not on the worker, so generation_ stays on one thread.
            if (generation == generation_)
                emit analyzed(key, spectral);
        });
    }));
    return true;
}

void WaterfallAnalysis::clear()
{
    ++generation_;
}

void WaterfallAnalysis::waitForDone()
{
    pool_.waitForDone();
}

bool WaterfallAnalysis::apply(std::vector<WaveformLayer>& layers, const LayerKey& key, std::vector<float> spectral)
{
    for (WaveformLayer& l : layers)
        if (keyOf(l) == key) {
            // The data is moved, so only the first layer with this key gets it.
            l.spectral = std::move(spectral);
            return true;
        }
    return false;
}

} // namespace sorv
