// Sketch-store figures, printed as "name: value unit" lines:
//  - store_load_500_median: loading a store of 500 sketches (pinned to one core);
//  - take_save_<N>min_vs_cp_sync_median: saving a take on an N-minute sketch (tape + WAV, for 2, 5
//    and 30 minutes) through the take saver, as a ratio to `cp` of the same two files followed by
//    `sync`, paired runs;
//  - reconcile_500_registry_writes: registry writes of one reconcile of 500 sketches.
//
//   bench_sketches [folder] [minutes...]   (default: a temporary folder under the cwd; "" for it)
// With minutes given, only the take saves on sketches of those lengths.
#include "store/model/sorv_tape.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/suite_publisher.h"
#include "store/sketches/take_saver.h"
#include "suite/pellimar_shared.h"
#include "support/synthetic_sketch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <cstdlib>
#include <cstdio>
#include <sched.h>
#include <vector>

using namespace sorv;
using sorv::bench::syntheticSketch;

namespace {

double milliseconds(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void spin(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(600000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void writeSketches(const QString& root, int count, bool withWav)
{
    for (int i = 0; i < count; ++i) {
        const SorvRecording r = syntheticSketch(i);
        const QString folder = root + "/" + uuidText(r.id);
        QDir().mkpath(folder);
        QFile meta(folder + "/meta.json");
        meta.open(QIODevice::WriteOnly);
        meta.write(QByteArray::fromStdString(*r.encode()));
        if (withWav) {
            QFile wav(folder + "/" + QString(r.name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".wav");
            wav.open(QIODevice::WriteOnly);
            wav.write(QByteArray(44, '\0'));
        }
    }
}

// A family group of the benchmark's own under `folder`: nothing it does reaches the user's.
std::unique_ptr<PellimarShared> familyIn(const QString& folder)
{
    QDir().mkpath(folder);
    return std::make_unique<PellimarShared>(folder);
}

double storeLoadMedian(const QString& base)
{
    const QString root = base + "/load/Sorv";
    writeSketches(root, 500, false);
    const auto family = familyIn(base + "/load/group");
    std::vector<double> runs;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer t;
        t.start();
        SorvStore store(root, family.get());
        runs.push_back(milliseconds(t));
        if (store.recordings().size() != 500)
            std::fprintf(stderr, "loaded %zu sketches\n", store.recordings().size());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void saveAgainstCopy(const QString& base, int minutes)
{
    const QString root = base + "/save/Sorv";
    const auto family = familyIn(base + "/save/group");
    SorvStore store(root, family.get());
    const std::int64_t frames = 48000LL * 60 * minutes;
    auto tape = std::make_shared<SorvTape>(frames, 48000.0, 0.0);
    std::vector<float> chunk(2 * 65536);
    for (std::int64_t f = 0; f < frames; f += 65536) {
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<float>(((f + static_cast<std::int64_t>(i)) % 2000) - 1000) / 1000.0f;
        tape->replaceFrames(f, chunk.data(), std::min<std::int64_t>(65536, frames - f));
    }
    SorvRecording sketch = syntheticSketch(0);
    sketch.lengthSamples = frames;
    store.save(sketch).ok();
    // Paired runs (save, then cp + sync of the same bytes) on a shared disk: the median of the
    // per-pair ratios is the figure.
    std::vector<double> saves, copies, ratios;
    for (int i = 0; i < 7; ++i) {
        QProcess::execute("sync", {});
        QElapsedTimer t;
        t.start();
        store.takeSaver().save(tape, sketch);
        store.takeSaver().waitForSaves(600000);
        const double save = milliseconds(t);
        // The family's copy of the render follows the save; it is done before the copy is timed.
        spin([&] { return store.publisher().inFlight() == 0; });

        const QString folder = base + "/copies";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QProcess::execute("sync", {});
        t.restart();
        QProcess::execute("cp", {store.tapePath(sketch.id), store.wavPath(sketch), folder});
        QProcess::execute("sync", {});
        const double copy = milliseconds(t);
        saves.push_back(save);
        copies.push_back(copy);
        ratios.push_back(save / copy);
    }
    std::sort(saves.begin(), saves.end());
    std::sort(copies.begin(), copies.end());
    std::sort(ratios.begin(), ratios.end());
    std::printf("take_save_%dmin_median: %.1f ms\ncp_sync_%dmin_median: %.1f ms\n", minutes, saves[3], minutes,
                copies[3]);
    std::printf("take_save_%dmin_vs_cp_sync_median: %.2f ratio\n", minutes, ratios[3]);
    QDir(root).removeRecursively();
    QDir(base + "/copies").removeRecursively();
    QDir(base + "/save/group").removeRecursively();
}

std::pair<int, double> reconcile(const QString& base)
{
    const QString root = base + "/reconcile/Sorv";
    const QString group = base + "/reconcile/group";
    writeSketches(root, 500, true);
    const auto family = familyIn(group);
    SorvStore store(root, family.get());
    const int before = family->registryWrites();
    QElapsedTimer t;
    t.start();
    store.publisher().reconcile();
    spin([&] { return store.publisher().inFlight() == 0; });
    return {family->registryWrites() - before, milliseconds(t)};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp(QDir::currentPath() + "/bench-sketches-XXXXXX");
    const QString base = argc > 1 && argv[1][0] != '\0' ? QString::fromLocal8Bit(argv[1]) : temp.path();
    if (argc > 2) {
        // Only the take saves asked for.
        for (int i = 2; i < argc; ++i)
            saveAgainstCopy(base, std::atoi(argv[i]));
        return 0;
    }

    const auto [writes, reconcileMs] = reconcile(base);
    for (const int minutes : {2, 5, 30})
        saveAgainstCopy(base, minutes);

    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);
    const double load = storeLoadMedian(base);

    std::printf("store_load_500_median: %.1f ms\n", load);
    std::printf("reconcile_500_registry_writes: %d writes\n", writes);
    std::printf("reconcile_500: %.1f ms\n", reconcileMs);
    return 0;
}
