// What every benchmark program here shares: a wall-clock reading for the figures the benchmarks
// print themselves, and a main that runs them under an offscreen GUI application (fonts and text
// layout need one, a window never).
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>

namespace ziv::bench {

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline int runOffscreen(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace ziv::bench
