// Runs the engine for a while on the current JACK server (monitoring, playback and a take in a
// loop), times every render callback, and prints the callback's duration distribution against
// the period and the over- and underflows the device reported. Driven by engine_xruns.sh.
//   bench_engine_xruns SECONDS [--effects]
// With --effects four LV2 effects (mda Ambience, DubDelay, Overdrive, ThruZero) fill the input
// chain first.
#include "../support/callback_timing_device.h"
#include "../support/stall_watch.h"
#include "audio/input_fx_chain.h"
#include "audio/sorv_audio_engine.h"
#include "platform/audio_device_rtaudio.h"
#include "store/sorv_tape.h"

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

double percentile(const std::vector<std::uint32_t>& sorted, double p)
{
    const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)] / 1000.0;
}

void printDistribution(const char* tag, std::vector<std::uint32_t> ns, double periodUs)
{
    if (ns.empty()) {
        std::printf("callbacks_%s: 0 callbacks\n", tag);
        return;
    }
    // Where the slowest callback fell, and how many took over half the period: a lone stall and a
    // steady tail call for different causes.
    const auto slowest = std::max_element(ns.begin(), ns.end());
    const double slowestAtSeconds = double(slowest - ns.begin()) * periodUs / 1e6;
    const auto overHalf =
        std::count_if(ns.begin(), ns.end(), [&](std::uint32_t d) { return d / 1000.0 > periodUs / 2; });
    std::sort(ns.begin(), ns.end());
    const double max = ns.back() / 1000.0;
    std::printf("callbacks_%s: %zu callbacks\n", tag, ns.size());
    std::printf("callback_median_%s: %.1f us\n", tag, percentile(ns, 0.5));
    std::printf("callback_p99_%s: %.1f us\n", tag, percentile(ns, 0.99));
    std::printf("callback_p99.99_%s: %.1f us\n", tag, percentile(ns, 0.9999));
    std::printf("callback_max_%s: %.1f us\n", tag, max);
    std::printf("callback_max_of_period_%s: %.1f %%\n", tag, 100.0 * max / periodUs);
    std::printf("callback_max_at_%s: %.2f s\n", tag, slowestAtSeconds);
    std::printf("callbacks_over_half_period_%s: %ld callbacks\n", tag, static_cast<long>(overHalf));
}

// The slowest callbacks one by one, and what the thread did in all of them together: faults,
// switches and time off the CPU tell a stall of computing from one of waiting.
void printSlowest(const char* tag, const std::vector<bench::CallbackRecord>& records, double periodUs,
                  const bench::StallWatch& watch)
{
    if (records.empty())
        return;
    std::uint64_t minor = 0, major = 0, voluntary = 0, involuntary = 0, offCpuOver100us = 0;
    for (const auto& r : records) {
        minor += r.minorFaults;
        major += r.majorFaults;
        voluntary += r.voluntarySwitches;
        involuntary += r.involuntarySwitches;
        offCpuOver100us += r.wallNs > r.cpuNs + 100000;
    }
    std::printf("callback_faults_%s: %llu minor, %llu major\n", tag, (unsigned long long)minor,
                (unsigned long long)major);
    std::printf("callback_switches_%s: %llu voluntary, %llu involuntary\n", tag, (unsigned long long)voluntary,
                (unsigned long long)involuntary);
    std::printf("callbacks_off_cpu_over_100us_%s: %llu callbacks\n", tag, (unsigned long long)offCpuOver100us);
    std::vector<std::size_t> order(records.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const std::size_t shown = std::min<std::size_t>(5, order.size());
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(shown), order.end(),
                      [&](std::size_t a, std::size_t b) { return records[a].wallNs > records[b].wallNs; });
    for (std::size_t k = 0; k < shown; ++k) {
        const auto& r = records[order[k]];
        const auto steal = watch.stealAround(r);
        std::printf("slow_callback_%s_%zu: wall %.1f us (%.1f %%), cpu %.1f us, faults %u/%u, switches %u/%u, "
                    "cpu#%d, steal %s ms around it, at %.2f s, monotonic %.6f s\n",
                    tag, k + 1, r.wallNs / 1000.0, 100.0 * r.wallNs / 1000.0 / periodUs, r.cpuNs / 1000.0,
                    unsigned(r.minorFaults), unsigned(r.majorFaults), unsigned(r.voluntarySwitches),
                    unsigned(r.involuntarySwitches), int(r.cpu),
                    steal ? QByteArray::number(*steal, 'f', 0).constData() : "?",
                    (r.startNs - records.front().startNs) / 1e9, r.startNs / 1e9);
    }
}

// Every callback as a line, for a closer look at where the slow ones fall.
void writeRecords(const char* path, const std::vector<bench::CallbackRecord>& records)
{
    std::FILE* file = std::fopen(path, "w");
    if (!file)
        return;
    std::fprintf(file, "start_ns,wall_ns,cpu_ns,minor_faults,major_faults,voluntary,involuntary,cpu\n");
    for (const auto& r : records)
        std::fprintf(file, "%llu,%u,%u,%u,%u,%u,%u,%d\n", (unsigned long long)r.startNs, r.wallNs, r.cpuNs,
                     unsigned(r.minorFaults), unsigned(r.majorFaults), unsigned(r.voluntarySwitches),
                     unsigned(r.involuntarySwitches), int(r.cpu));
    std::fclose(file);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const bool withEffects = argc > 2 && std::strcmp(argv[2], "--effects") == 0;
    const char* tag = withEffects ? "four_effects" : "no_effects";

    auto rtDevice = std::make_unique<RtAudioDevice>();
    RtAudioDevice* rt = rtDevice.get();
    // Room for the whole run at 64-frame periods up to 192 kHz.
    auto device = std::make_unique<bench::CallbackTimingDevice>(std::move(rtDevice),
                                                                static_cast<std::size_t>((seconds + 15) * 3000));
    bench::CallbackTimingDevice* timing = device.get();
    SorvAudioEngine engine(nullptr, std::move(device));
    engine.preferredBufferFrames = 64;
    engine.deviceClientName = "sorv-xruns";
    // The start comes back as a health change; a device that neither runs nor fails within ten
    // seconds counts as not started.
    QEventLoop warmUp;
    QObject::connect(&engine, &SorvAudioEngine::healthChanged, &warmUp, [&] {
        if (engine.health() != Health::retrying())
            warmUp.quit();
    });
    QTimer::singleShot(10000, &warmUp, &QEventLoop::quit);
    engine.ensureRunning();
    warmUp.exec();
    if (!engine.engineRunning()) {
        std::fprintf(stderr, "engine did not start\n");
        return 1;
    }
    const AudioStreamInfo stream = engine.streamInfo();
    if (withEffects && !loadEffects(engine.inputFX(), stream.sampleRate))
        return 1;
    auto tape = std::make_shared<SorvTape>(stream.sampleRate, seconds + 30.0);
    engine.setMonitorOn(true);
    engine.startRecording(tape, 0);
    engine.setIsPlaying(true);
    engine.setLoop(true, 0.0, 8.0);
    // Steal time is sampled throughout; SORV_BENCH_TRACE_STOP names an ftrace tracing_on file to
    // stop just after the first callback over half the period.
    const char* traceStop = std::getenv("SORV_BENCH_TRACE_STOP");
    bench::StallWatch watch(*timing, static_cast<std::uint32_t>(5e8 * stream.bufferFrames / stream.sampleRate),
                            traceStop ? traceStop : "");
    // The first second (plug-ins touching their buffers, caches warming) is not timed.
    QTimer::singleShot(1000, &app, [&] { timing->restart(); });
    const std::uint64_t passesBefore = engine.renderCore().renderPasses.load();
    QTimer::singleShot(static_cast<int>((seconds + 1) * 1000), &app, [&] {
        engine.stopRecording();
        const std::uint64_t blocks = engine.renderCore().renderPasses.load() - passesBefore;
        const unsigned long long xruns = rt->xruns();
        engine.shutdown();
        watch.stop();
        const double periodUs = 1e6 * stream.bufferFrames / stream.sampleRate;
        std::printf("engine_buffer_frames: %u frames\n", stream.bufferFrames);
        std::printf("engine_period: %.1f us\n", periodUs);
        std::printf("engine_blocks_rendered_%s: %llu blocks\n", tag, static_cast<unsigned long long>(blocks));
        printDistribution(tag, timing->durations(), periodUs);
        std::printf("render_thread_%s: tid %ld\n", tag, timing->threadId());
        printSlowest(tag, timing->records(), periodUs, watch);
        if (watch.traceStopped())
            std::printf("trace_stopped_after_%s: monotonic %.6f s\n", tag, watch.firstStall()->startNs / 1e9);
        if (const char* path = std::getenv("SORV_BENCH_CALLBACKS_CSV"))
            writeRecords(path, timing->records());
        std::printf("engine_xruns_%s_%.0fs: %llu xruns\n", tag, seconds, xruns);
        app.quit();
    });
    return app.exec();
}
