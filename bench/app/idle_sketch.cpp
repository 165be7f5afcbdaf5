// Saves a sketch of scene M's layout (six takes of half the tape each, a quiet tone on it) into
// the app's store (Documents from the environment, as the app finds it), for the idle CPU
// benchmark to open and play (a sketch opens in its own vibe: the one given, as its raw value;
// sorv when none or unknown). The tape lasts 2 minutes (scene M), or 5 or 30 for a long sketch.
// With "loop" the sketch keeps a loop switched on over seconds 1 to 5, which playing from the
// start reaches at once.
//   bench_idle_sketch [vibe] [2|5|30] [loop]

#include "canvas/painters/synthetic_scene.h"
#include "store/model/sorv_recording.h"
#include "store/model/sorv_tape.h"
#include "store/model/tape_writer.h"
#include "store/sketches/sorv_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QUuid>

#include <cmath>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    using namespace sorv;
    const double now = Date::now().seconds;
    const std::string minutes = argc > 2 ? argv[2] : "2";
    const bool looped = argc > 3 && std::string(argv[3]) == "loop";
    if ((minutes != "2" && minutes != "5" && minutes != "30") || (argc > 3 && !looped)) {
        std::fprintf(stderr, "usage: bench_idle_sketch [vibe] [2|5|30] [loop]\n");
        return 2;
    }
    const SyntheticScene scene(minutes == "2" ? SceneSize::M : minutes == "5" ? SceneSize::M5 : SceneSize::M30, now);

    SorvRecording sketch;
    sketch.id = QUuid::createUuid();
    sketch.name = QStringLiteral("Scene M %1 min").arg(QString::fromStdString(minutes));
    sketch.createdAt = Date{now - 3600.0};
    sketch.sampleRate = 48000.0;
    sketch.channels = 2;
    sketch.lengthSamples = scene.totalSamples;
    sketch.layerSnapshots = scene.layers;
    sketch.vibe = sorvVibeFromStored(argc > 1 ? argv[1] : "sorv");
    if (looped) {
        sketch.loopActive = true;
        sketch.loopStart = 1.0;
        sketch.loopEnd = 5.0;
    }
    sketch.waveform = SorvRecording::flattenWaveform(sketch.layerSnapshots, sketch.lengthSamples, 96);

    SorvStore store;
    if (!store.saveNew(sketch)) {
        std::fprintf(stderr, "can't save the sketch\n");
        return 1;
    }
    auto tape = SorvTape::make(sketch.lengthSamples, sketch.sampleRate, 0.0);
    if (!tape) {
        std::fprintf(stderr, "can't make the tape\n");
        return 1;
    }
    float* samples = (*tape)->buffer();
    for (std::int64_t f = 0; f < sketch.lengthSamples; ++f) {
        const float v = 0.1f * float(std::sin(2.0 * M_PI * 220.0 * double(f) / sketch.sampleRate));
        samples[2 * f] = v;
        samples[2 * f + 1] = v;
    }
    (*tape)->setWriteEnd(sketch.lengthSamples);
    std::int64_t bytes = 0;
    if (!TapeWriter(**tape).writeTapeAndRender(store.tapePath(sketch.id), store.wavPath(sketch), sketch.lengthSamples,
                                               bytes, [](std::int64_t) {})) {
        std::fprintf(stderr, "can't write the tape\n");
        return 1;
    }
    return 0;
}
