// The CPU an import costs beside FFmpeg decoding the same file to a file, printed as
// "name: value unit" lines. For an MP3 and an M4A made from one music-like signal (chords with
// vibrato and tremolo over pink noise, different on each side), each round runs, one after the
// other: `ffmpeg -i in -f f32le`, `ffmpeg -i in -f wav` and the store's import of the file (tape,
// WAV render, peaks, meta.json). The figures are medians over the rounds of user + system CPU
// time (the import's across every thread of this process), and the ratios of those medians.
//
//   bench_import [folder]    (default: a temporary folder under the cwd)
//   SORV_BENCH_RUNS=N        rounds (default 5)
//   SORV_BENCH_SECONDS=S     length of the sources (default 180)
#include "store/sketches/audio_import.h"
#include "store/sketches/sorv_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

using namespace sorv;

namespace {

double cpuSeconds(const rusage& u)
{
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
        static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double selfCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return cpuSeconds(u);
}

// Runs a program to its end; the CPU seconds it used, or nothing when it failed.
std::optional<double> runForCpu(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    int status = 0;
    rusage u{};
    if (wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return cpuSeconds(u);
}

std::vector<std::string> ffmpeg(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
    return arguments;
}

bool makeSources(const QString& dir, int seconds)
{
    const std::string d = std::to_string(seconds);
    const std::string left = "0.22*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*0.5*t))+0.12*sin(2*PI*330*t+sin(2*PI*3*t))"
                             "+0.08*sin(2*PI*(440+110*floor(mod(t,4)))*t)";
    const std::string right = "0.2*sin(2*PI*277*t)*(0.6+0.4*sin(2*PI*0.7*t))+0.12*sin(2*PI*415*t+sin(2*PI*5*t))"
                              "+0.08*sin(2*PI*(554+92*floor(mod(t,3)))*t)";
    const std::string wav = (dir + "/source.wav").toStdString();
    const bool made = runForCpu(ffmpeg({"-f", "lavfi", "-i", "aevalsrc=exprs='" + left + "|" + right + "':s=44100:d=" + d,
                                        "-f", "lavfi", "-i", "anoisesrc=c=pink:a=0.08:r=44100:d=" + d,
                                        "-filter_complex", "[1]aformat=channel_layouts=stereo[n];[0][n]amix=inputs=2:normalize=0",
                                        "-c:a", "pcm_s16le", wav}))
                          .has_value();
    return made && runForCpu(ffmpeg({"-i", wav, "-c:a", "libmp3lame", "-b:a", "192k", (dir + "/in.mp3").toStdString()})) &&
        runForCpu(ffmpeg({"-i", wav, "-c:a", "aac", "-b:a", "192k", (dir + "/in.m4a").toStdString()})) &&
        QFile::remove(dir + "/source.wav");
}

// One import into `store`, its CPU seconds; the sketch is removed again.
std::optional<double> importForCpu(SorvStore& store, const QString& source)
{
    // The main thread sleeps in its event loop until the import answers, as the app's does.
    QEventLoop loop;
    std::optional<AudioImport> result;
    const double before = selfCpuSeconds();
    importAudio(store, source, {}, [&](std::optional<AudioImport> r) {
        result = std::move(r);
        loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    const double used = selfCpuSeconds() - before;
    if (!result)
        return std::nullopt;
    store.deleteRecording(result->recording);
    return used;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = std::max(qEnvironmentVariableIntValue("SORV_BENCH_RUNS"), 0) > 0
        ? qEnvironmentVariableIntValue("SORV_BENCH_RUNS")
        : 5;
    const int seconds = qEnvironmentVariableIntValue("SORV_BENCH_SECONDS") > 0
        ? qEnvironmentVariableIntValue("SORV_BENCH_SECONDS")
        : 180;
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir dir(base + "/bench_import-XXXXXX");
    if (!dir.isValid() || !makeSources(dir.path(), seconds)) {
        std::fprintf(stderr, "could not make the source files with ffmpeg\n");
        return 1;
    }
    SorvStore store(dir.filePath("Sorv"), nullptr);

    struct Format {
        const char* name;
        QString path;
        std::vector<double> f32le, wav, import;
    };
    std::vector<Format> formats = {{"mp3", dir.filePath("in.mp3"), {}, {}, {}},
                                   {"m4a", dir.filePath("in.m4a"), {}, {}, {}}};
    const std::string raw = dir.filePath("out.raw").toStdString();
    const std::string wav = dir.filePath("out.wav").toStdString();
    for (int round = 0; round < runs; ++round) {
        for (Format& f : formats) {
            const std::string in = f.path.toStdString();
            const auto toRaw = runForCpu(ffmpeg({"-i", in, "-f", "f32le", raw}));
            const auto toWav = runForCpu(ffmpeg({"-i", in, "-f", "wav", wav}));
            const auto imported = importForCpu(store, f.path);
            if (!toRaw || !toWav || !imported) {
                std::fprintf(stderr, "a %s run failed\n", f.name);
                return 1;
            }
            f.f32le.push_back(*toRaw);
            f.wav.push_back(*toWav);
            f.import.push_back(*imported);
        }
    }
    for (const Format& f : formats) {
        const double ours = median(f.import);
        const double raw32 = median(f.f32le);
        const double pcm16 = median(f.wav);
        std::printf("import_%s_%ds_cpu_median: %.1f ms\n", f.name, seconds, ours * 1e3);
        std::printf("ffmpeg_%s_to_f32le_cpu_median: %.1f ms\n", f.name, raw32 * 1e3);
        std::printf("ffmpeg_%s_to_wav_cpu_median: %.1f ms\n", f.name, pcm16 * 1e3);
        std::printf("import_%s_vs_ffmpeg_f32le: %.2f ratio\n", f.name, ours / raw32);
        std::printf("import_%s_vs_ffmpeg_wav: %.2f ratio\n", f.name, ours / pcm16);
    }
    return 0;
}
