#pragma once
#include <QCoreApplication>
#include <benchmark/benchmark.h>

// The main of a benchmark program that measures its work in a child process of itself:
// "--child" with at least `childArgs` arguments after it runs `child`, anything else the
// benchmarks. Offscreen unless a platform is set.
inline int childOrBenchmarks(int argc, char** argv, int childArgs, int (*child)(int, char**))
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 2 + childArgs && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
