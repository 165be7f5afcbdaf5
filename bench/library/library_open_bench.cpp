// Opening the library with 500 sketches, printed as "name: value unit" lines:
//  - library_open_500_median: the store's load of 500 sketch folders, the library's controller
//    and its list view, up to the first frame rendered offscreen (goal: 500 ms or less);
//  - library_open_500_max: the slowest of the runs.
//
//   bench_library [runs]      (default 7)
#include "launch/sorv_record_request.h"
#include "kit/manual_kit_scheduler.h"
#include "screens/library/library_qml_rig.h"
#include "store/sketches/sorv_store.h"
#include "suite/pellimar_shared.h"
#include "support/synthetic_sketch.h"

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
using sorv::bench::syntheticSketch;

namespace {

double openOnce(const QString& root, test::LibraryQml& qml)
{
    QTemporaryDir settingsDir;
    QSettings defaults(settingsDir.filePath("defaults.ini"), QSettings::IniFormat);
    PellimarShared noFamily{std::nullopt};
    SorvRecordRequest request;
    test::ManualKitScheduler clock;

    QElapsedTimer timer;
    timer.start();
    SorvStore store(root, &noFamily);
    LibraryController library({store, request, defaults, clock, {}, root + "/Exports", {}, {}});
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
    test::LibraryQml& qml = test::LibraryQml::instance();
    openOnce(root, qml); // warms the QML caches and the file cache
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(openOnce(root, qml));
    std::sort(times.begin(), times.end());
    std::printf("library_open_500_median: %.1f ms\n", times[times.size() / 2]);
    std::printf("library_open_500_max: %.1f ms\n", times.back());
    return 0;
}
