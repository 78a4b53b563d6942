#pragma once

#include <QCoreApplication>
#include <benchmark/benchmark.h>

// The main of a benchmark that needs Qt's event loop and application paths: the application object lives for the
// whole run.
inline int RunBenchmarksWithQt(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
