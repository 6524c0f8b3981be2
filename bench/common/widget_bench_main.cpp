/*
 * Takes the benchmark flags off the command line first, then builds the application, registers the
 * late benchmarks, runs everything and releases what was kept, in that order.
 */
#include "widget_bench_main.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace trindle::bench {

int RunWidgetBenchmarks(int argc, char** argv, const std::function<void()>& registerMore,
                        const std::function<void()>& release) {
    // Must come before QApplication is constructed, which picks its platform plugin then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication app(argc, argv);
    if (registerMore)
        registerMore();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (release)
        release();
    return 0;
}

} // namespace trindle::bench
