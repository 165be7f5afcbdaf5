// Runs the engine for a while on the current JACK server (monitoring, playback and a take in a
// loop), times every render callback, and prints the callback's duration distribution against
// the period and the over- and underflows the device reported. Driven by engine_xruns.sh.
//   bench_engine_xruns SECONDS [PERIOD_FRAMES] [--effects]    (64 frames unless told)
// With --effects four LV2 effects (mda Ambience, DubDelay, Overdrive, ThruZero) fill the input
// chain first.
#include "../support/callback_report.h"
#include "../support/callback_timing_device.h"
#include "../support/stall_watch.h"
#include "audio/input_fx_chain.h"
#include "audio/sorv_audio_engine.h"
#include "platform/audio/audio_device.h"
#include "store/model/sorv_tape.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace sorv;

namespace {

const char* const kEffects[] = {
    "http://drobilla.net/plugins/mda/Ambience",
    "http://drobilla.net/plugins/mda/DubDelay",
    "http://drobilla.net/plugins/mda/Overdrive",
    "http://drobilla.net/plugins/mda/ThruZero",
};

bool loadEffects(InputFXChain& chain, double sampleRate)
{
    const auto available = chain.availableEffects();
    int slot = 0;
    for (const char* uri : kEffects) {
        const auto found =
            std::find_if(available.begin(), available.end(), [&](const auto& c) { return c.id == QLatin1String(uri); });
        if (found == available.end()) {
            std::fprintf(stderr, "effect not installed: %s\n", uri);
            return false;
        }
        if (const auto error = chain.loadV2(*found, slot++, sampleRate)) {
            std::fprintf(stderr, "effect %s did not load: %s\n", uri, qPrintable(*error));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const bool withEffects = std::strcmp(argv[argc - 1], "--effects") == 0;
    const int frames = argc > 2 && std::strcmp(argv[2], "--effects") != 0 ? std::atoi(argv[2]) : 64;
    const char* tag = withEffects ? "four_effects" : "no_effects";

    auto rtDevice = makeSystemAudioDevice();
    AudioDevice* rt = rtDevice.get();
    // Room for the whole run's periods at up to 192 kHz.
    auto device = std::make_unique<bench::CallbackTimingDevice>(
        std::move(rtDevice), static_cast<std::size_t>((seconds + 15) * 192000 / std::max(frames, 1)));
    bench::CallbackTimingDevice* timing = device.get();
    SorvAudioEngine engine(nullptr, std::move(device));
    engine.setPreferredBufferFrames(static_cast<std::uint32_t>(frames));
    engine.setDeviceClientName("sorv-xruns");
    // The start comes back as a health change; a device that neither runs nor fails within ten
    // seconds counts as not started.
    QEventLoop warmUp;
    QObject::connect(&engine, &SorvAudioEngine::healthChanged, &warmUp, [&] {
        if (engine.health() != Health::retrying())
            warmUp.quit();
    });
    QTimer::singleShot(10000, &warmUp, &QEventLoop::quit);
    engine.start();
    warmUp.exec();
    if (!engine.engineRunning()) {
        std::fprintf(stderr, "engine did not start\n");
        return 1;
    }
    const AudioStreamInfo stream = engine.streamInfo();
    if (withEffects && !loadEffects(engine.inputFX(), stream.sampleRate))
        return 1;
    auto tape = std::make_shared<SorvTape>(stream.sampleRate, seconds + 30.0);
    engine.setIsMonitoring(true);
    engine.transport().startRecording(tape, 0);
    engine.transport().setPlaying(true);
    engine.transport().setLoop(true, 0.0, 8.0);
    // Steal time is sampled throughout; SORV_BENCH_TRACE_STOP names an ftrace tracing_on file to
    // stop just after the first callback over half the period.
    const char* traceStop = std::getenv("SORV_BENCH_TRACE_STOP");
    bench::StallWatch watch(*timing, static_cast<std::uint32_t>(5e8 * stream.bufferFrames / stream.sampleRate),
                            traceStop ? traceStop : "");
    // The first second (plug-ins touching their buffers, caches warming) is not timed.
    QTimer::singleShot(1000, &app, [&] { timing->restart(); });
    const std::uint64_t passesBefore = engine.renderCore().renderPasses();
    QTimer::singleShot(static_cast<int>((seconds + 1) * 1000), &app, [&] {
        engine.transport().stopRecording();
        const std::uint64_t blocks = engine.renderCore().renderPasses() - passesBefore;
        const unsigned long long xruns = rt->xruns();
        engine.shutdown();
        watch.stop();
        const double periodUs = 1e6 * stream.bufferFrames / stream.sampleRate;
        std::printf("engine_buffer_frames: %u frames\n", stream.bufferFrames);
        std::printf("engine_period: %.1f us\n", periodUs);
        std::printf("engine_blocks_rendered_%s: %llu blocks\n", tag, static_cast<unsigned long long>(blocks));
        bench::printDistribution(tag, timing->durations(), periodUs);
        std::printf("render_thread_%s: tid %ld\n", tag, timing->threadId());
        bench::printSlowest(tag, timing->records(), periodUs,
                            [&](const bench::CallbackRecord& r) { return watch.stealAround(r); });
        if (watch.traceStopped())
            std::printf("trace_stopped_after_%s: monotonic %.6f s, %.1f us on cpu %d\n", tag,
                        watch.firstStall()->startNs / 1e9, watch.firstStall()->wallNs / 1000.0,
                        int(watch.firstStall()->cpu));
        if (const char* path = std::getenv("SORV_BENCH_CALLBACKS_CSV"))
            bench::writeRecords(path, timing->records());
        std::printf("engine_xruns_%s_%.0fs: %llu xruns\n", tag, seconds, xruns);
        app.quit();
    });
    return app.exec();
}
