// Opening the library with 500 sketches, printed as "name: value unit" lines:
//  - library_open_500_median: the store's load of 500 sketch folders, the library's controller
//    and its list view, up to the first frame rendered offscreen (goal: 500 ms or less);
//  - library_open_500_max: the slowest of the runs.
//
//   bench_library [runs]      (default 7)
#include "app/sorv_record_request.h"
#include "kit/manual_scheduler.h"
#include "screens/library/library_qml_rig.h"
#include "store/sorv_store.h"
#include "suite/pellimar_shared.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickView>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace sorv;

namespace {

SorvRecording syntheticSketch(int i)
{
    SorvRecording r;
    r.id = QUuid::createUuid();
    r.name = QStringLiteral("sketch %1").arg(i);
    r.createdAt = Date{1000.0 + i};
    r.sampleRate = 48000.0;
    r.lengthSamples = 48000 * 60;
    r.channels = 2;
    r.vibe = static_cast<SorvVibe>(i % 7);
    for (int l = 0; l < 4; ++l) {
        WaveformLayer layer;
        layer.startSample = l * 480000;
        layer.lengthSamples = 480000;
        layer.sampleRate = 48000.0;
        layer.createdAt = Date{1000.0 + i + l};
        layer.peak = 0.8f;
        for (int s = 0; s < 200; ++s)
            layer.strokes.push_back(WaveformStroke{float(std::abs(std::sin(0.1 * s + i + l)))});
        r.layerSnapshots.push_back(layer);
    }
    r.waveform = SorvRecording::flattenWaveform(r.layerSnapshots, r.lengthSamples, 96);
    return r;
}

double openOnce(const QString& root, test::LibraryQml& qml)
{
    QTemporaryDir settingsDir;
    QSettings defaults(settingsDir.filePath("defaults.ini"), QSettings::IniFormat);
    PellimarShared noFamily{std::nullopt};
    SorvRecordRequest request;
    test::ManualScheduler clock;

    QElapsedTimer timer;
    timer.start();
    SorvStore store(root, &noFamily);
    LibraryController library({store, request, defaults, clock, {}, root + "/Exports", {}});
    qml.setCurrent(library);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(560, 820);
    bool drawn = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { drawn = true; });
    view.setSource(qml.file("LibraryScreen.qml"));
    // The first appearance opens the newest sketch; the list shows once it is closed.
    library.closeRecording();
    view.show();
    while (!drawn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    QTemporaryDir dir;
    const QString root = dir.filePath("Sorv");
    {
        PellimarShared noFamily{std::nullopt};
        SorvStore store(root, &noFamily);
        for (int i = 0; i < 500; ++i)
            (void)store.save(syntheticSketch(i));
    }
    test::LibraryQml& qml = test::LibraryQml::instance(QStringLiteral(SORV_SOURCE_DIR));
    openOnce(root, qml); // warms the QML caches and the file cache
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(openOnce(root, qml));
    std::sort(times.begin(), times.end());
    std::printf("library_open_500_median: %.1f ms\n", times[times.size() / 2]);
    std::printf("library_open_500_max: %.1f ms\n", times.back());
    return 0;
}
