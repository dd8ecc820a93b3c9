// What every benchmark program here shares: a wall-clock reading for the figures the benchmarks
// print themselves, and mains that run them under an offscreen GUI application (fonts and text
// layout need one; the programs that show widgets name QApplication as the application).
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace ziv::bench {

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

template <class App = QGuiApplication> int runOffscreen(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// A timed run that prints its own figures, line by line: `run` once for each item count given on
// the command line, or for each of `defaults` when none is.
template <class App, class Run> int runCountsOffscreen(int argc, char** argv, std::vector<int> defaults, Run run)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    App app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = std::move(defaults);
    for (int count : counts)
        run(count);
    return 0;
}

} // namespace ziv::bench
