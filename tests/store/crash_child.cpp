// Saves takes of one sketch over and over until it is killed: the crash test kills it at random
// moments and checks what a relaunch finds. Each save is one more take, as the recording screen
// hands it over: a layer still pending, made just before the save, beside the earlier layers
// (which the screen's own copy keeps marked pending). Usage: store_crash_child <store root>
// <sketch id> <family group folder> (each save is published into the family's "audio" folder too)
#include "store/model/sorv_tape.h"
#include "store/model/waveform_layer.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/take_saver.h"
#include "suite/pellimar_shared.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

using namespace sorv;

namespace {

constexpr std::int64_t kFramesA = 1'000'000;
constexpr std::int64_t kFramesB = 1'500'000;

std::shared_ptr<SorvTape> tapeOf(std::int64_t frames, float value)
{
    auto tape = std::make_shared<SorvTape>(frames, 48000.0, 0.0);
    std::vector<float> chunk(2 * 65536, value);
    for (std::int64_t f = 0; f < frames; f += 65536)
        tape->replaceFrames(f, chunk.data(), std::min<std::int64_t>(65536, frames - f));
    return tape;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    PellimarShared family(QString::fromLocal8Bit(argv[3]));
    SorvStore store(QString::fromLocal8Bit(argv[1]), &family);
    const std::shared_ptr<SorvTape> tapes[2] = {tapeOf(kFramesA, 0.25f), tapeOf(kFramesB, -0.5f)};
    SorvRecording sketch;
    sketch.id = QUuid::fromString(QString::fromLatin1(argv[2]));
    sketch.name = QStringLiteral("crash");
    sketch.createdAt = Date{1.0};
    sketch.sampleRate = 48000.0;
    sketch.channels = 2;
    for (int i = 0;; ++i) {
        const auto& tape = tapes[i % 2];
        // A take is recorded for a while after the save before it: the load counts a tape
        // written up to a few hundredths of a second before a take's date as holding it (file
        // times come from a coarser clock), which no real take is short enough to meet.
        QThread::msleep(100);
        sketch.lengthSamples = tape->writeEnd();
        WaveformLayer take;
        take.lengthSamples = tape->writeEnd();
        take.sampleRate = 48000.0;
        take.createdAt = Date::now();
        take.pending = true;
        sketch.layerSnapshots.push_back(take);
        store.takeSaver().save(tape, sketch);
        if (!store.takeSaver().waitForSaves(120000))
            return 1;
        std::printf("saved %d\n", i);
        std::fflush(stdout);
    }
}
