#pragma once

// The main of benchmarks that paint: an offscreen QGuiApplication (fonts, raster painting),
// then every registered benchmark, reported as "name: value ms" lines.

#include "support/line_reporter.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace sorv::bench {

inline int runOffscreenBenchmarks(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    LineReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace sorv::bench
