// Times AudioMixer::mixdown of a 10-minute 44.1 kHz stereo 16-bit WAV to 48 kHz and `sox`
// converting the same file to 48 kHz; prints each (best of a few runs) and their ratio.
#include "store/audio_files/audio_mixer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

// Waits without a time limit. A program that cannot start, crashes or exits with a code other than
// 0 gives false; its messages go to this bench's own output.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Keeps the fastest run, since other load on the machine can only add time. The first failure ends
// it with -1, which no measured time can be.
double bestSeconds(int runs, const std::function<bool()>& work)
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!work())
            return -1.0;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Unset, not a number, zero or negative all fall back to 3 runs, so bestSeconds never returns
    // its starting infinity.
    const int runs =
        qEnvironmentVariableIntValue("SORV_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("SORV_BENCH_RUNS") : 3;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString input = dir.filePath("ten-minutes.wav");
    const QString output = dir.filePath("sox-48k.wav");
    if (!run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", input, "synth", "600", "pinknoise", "vol", "0.5"})) {
        std::fprintf(stderr, "sox could not make the input file\n");
        return 1;
    }

    std::size_t mixed = 0;
    // An empty mix counts as a failure. The frame count of the last run is kept for the report.
    const double ours = bestSeconds(runs, [&] {
        mixed = sorv::AudioMixer::mixdown({{input, 0, 44100.0}}, 48000.0).size();
        return mixed > 0;
    });
    // This time includes starting the process and writing the output file, while the mixdown above
    // leaves its result in memory.
    const double sox = bestSeconds(runs, [&] { return run("sox", {input, "-r", "48000", output}); });
    if (ours < 0 || sox < 0) {
        std::fprintf(stderr, "a conversion failed\n");
        return 1;
    }
    std::printf("mixdown_10min_44k1_stereo_to_48k: %.3f s\n", ours);
    std::printf("sox_10min_44k1_stereo_to_48k: %.3f s\n", sox);
    // Below 1 the mixdown is the faster: 1.5 s against 2.0 s prints 0.750.
    std::printf("mixdown_time_vs_sox: %.3f ratio\n", ours / sox);
    std::printf("mixdown_output_frames: %zu frames\n", mixed);
    return 0;
}
