// Writes a 300 s stereo tape (14,400,000 frames, 115.2 MB) as "tape.f32" and as its WAV render
// through the app's atomic writers, and compares each with `dd conv=fsync` writing the same
// bytes into the same folder. Prints "name: value unit" lines.
//
//   bench_tape_write [folder] [repeats]      (default folder: a temporary one under the cwd)
#include "store/model/sorv_tape.h"
#include "store/model/tape_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

double seconds(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// One run of dd copying `source` to `target` with a final fsync.
double ddSeconds(const QString& source, const QString& target)
{
    QFile::remove(target);
    QElapsedTimer t;
    t.start();
    QProcess dd;
    dd.start("dd", {"if=" + source, "of=" + target, "bs=2M", "conv=fsync", "status=none"});
    if (!dd.waitForFinished(600000) || dd.exitCode() != 0) {
        std::fprintf(stderr, "dd failed: %s\n", dd.readAllStandardError().constData());
        return NAN;
    }
    const double elapsed = seconds(t);
    QFile::remove(target);
    return elapsed;
}

template <class F>
double timed(F write)
{
    QElapsedTimer t;
    t.start();
    return write() ? seconds(t) : NAN;
}

void report(const char* name, double bytes, double ours, double dd)
{
    std::printf("%s_write: %.1f MB/s\n", name, bytes / ours / 1e6);
    std::printf("%s_dd_conv_fsync: %.1f MB/s\n", name, bytes / dd / 1e6);
    std::printf("%s_ratio_to_dd: %.2f x\n", name, dd / ours);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir scratch(QDir::currentPath() + "/bench-tape-XXXXXX");
    const QString folder = args.size() > 1 && !args[1].isEmpty() ? args[1] : scratch.path();
    const int repeats = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
    QDir().mkpath(folder);

    sorv::SorvTape tape(48000.0, 300.0);
    float* s = tape.buffer();
    for (std::int64_t f = 0; f < tape.capacity(); ++f) {
        const float x = 0.8f * std::sin(static_cast<float>(f % 48000) * 0.0575f);
        s[2 * f] = x;
        s[2 * f + 1] = -x;
    }
    tape.setWriteEnd(tape.capacity());
    const std::int64_t frames = tape.writeEnd();

    const QString raw = folder + "/tape.f32";
    const QString wav = folder + "/take.wav";
    // Best of `repeats`, ours and dd's runs interleaved so both see the same machine load.
    double rawSeconds = 1e30, wavSeconds = 1e30, ddRaw = 1e30, ddWav = 1e30;
    for (int i = 0; i < repeats; ++i) {
        std::int64_t counter = 0;
        rawSeconds = std::min(rawSeconds, timed([&] {
                                  return sorv::TapeWriter(tape).writeRawAtomically(raw, frames, counter, nullptr).ok();
                              }));
        ddRaw = std::min(ddRaw, ddSeconds(raw, folder + "/dd-tape.out"));
        counter = 0;
        wavSeconds = std::min(wavSeconds, timed([&] {
                                  return sorv::TapeWriter(tape).writeWAVAtomically(wav, frames, counter, nullptr).ok();
                              }));
        ddWav = std::min(ddWav, ddSeconds(wav, folder + "/dd-wav.out"));
    }
    const double rawBytes = static_cast<double>(QFileInfo(raw).size());
    const double wavBytes = static_cast<double>(QFileInfo(wav).size());

    std::printf("tape_bytes: %.0f bytes\n", rawBytes);
    report("tape_raw", rawBytes, rawSeconds, ddRaw);
    report("tape_wav", wavBytes, wavSeconds, ddWav);
    if (folder == scratch.path()) {
        QFile::remove(raw);
        QFile::remove(wav);
    }
    return std::isnan(rawSeconds) || std::isnan(wavSeconds) ? 1 : 0;
}
