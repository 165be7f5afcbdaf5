/*
 * Computes a take's spectral data on a one-thread pool from a snapshot of the tape, and emits it
 * on this object's thread through a future watcher. generation_ ties each result to the moment it
 * was started: clear() raises it, and older results are then dropped.
 */
#include "canvas/waterfall_analysis.h"

#include "canvas/sim/waterfall_field.h"
#include "store/sorv_tape.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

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
    pool_.waitForDone();
}

bool WaterfallAnalysis::start(const SorvTape& tape, std::int64_t startFrame, const WaveformLayer& layer)
{
    sim::WaterfallField::Snapshot snap = sim::WaterfallField::snapshot(tape, startFrame, tape.writeEnd());
    if (snap.empty)
        return false;
    const LayerKey key = keyOf(layer);
    const std::uint64_t generation = generation_;
    auto* watcher = new QFutureWatcher<std::vector<float>>(this);
    // Connected before setFuture, so that the end of a very quick analysis is not missed.
    connect(watcher, &QFutureWatcher<std::vector<float>>::finished, this, [this, watcher, key, generation] {
        watcher->deleteLater();
        // Started at generation 0 and cleared to 1, a result is dropped as 0 != 1; its watcher is
        // deleted all the same.
        if (generation != generation_)
            return;
        emit analyzed(key, watcher->result());
    });
    watcher->setFuture(
        QtConcurrent::run(&pool_, [snap = std::move(snap)] { return WaterfallSpectrum::analyze(snap); }));
    return true;
}

void WaterfallAnalysis::clear()
{
    ++generation_;
}

void WaterfallAnalysis::waitForDone()
{
    // Waits for the work only: analyzed still needs the event loop to run afterwards.
    pool_.waitForDone();
}

bool WaterfallAnalysis::apply(std::vector<WaveformLayer>& layers, const LayerKey& key, std::vector<float> spectral)
{
    for (WaveformLayer& l : layers)
        if (keyOf(l) == key) {
            l.spectral = std::move(spectral);
            return true;
        }
    return false;
}

} // namespace sorv
