// The main window's commands end to end on a 50 MB upper text (25 M UTF-16 units): the click reads
// the upper pane, the engine computes, the result is stored in the lower pane. The anchor, timed in
// the same iteration, is storing that same result into the emptied lower pane alone; "ratio" is the
// command's time over the anchor's.
#include "app/app_state.h"
#include "platform/fakes/fake_services.h"
#include "ui/frmMain.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr qsizetype kUpperUnits = 25 * 1024 * 1024;

// Japanese and ASCII with every unit some command removes: spaces of both widths, CR LF, lone CR,
// lone LF, tabs and backspaces.
QString UpperText() {
    const QString piece = QStringLiteral("日本語のテキスト text\t12\r\n全角　空白 and\rlone\ncr\bx ");
    QString text;
    text.reserve(kUpperUnits);
    while (text.size() + piece.size() <= kUpperUnits)
        text += piece;
    text += piece.left(kUpperUnits - text.size());
    return text;
}

struct Window {
    trindle::app::AppState state;
    trindle::platform::FakeServices services;
    trindle::ui::frmMain window{state, services.Bundle()};

    Window() { window.Text1()->StoreText(UpperText()); }
};

Window& Shared() {
    static Window w;
    return w;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Command(benchmark::State& state, int button) {
    Window& w = Shared();
    double commandTotal = 0;
    double anchorTotal = 0;
    for (auto _ : state) {
        w.window.Text2()->StoreText(QStringView());
        w.services.messages.Reset();
        w.services.messages.Script({trindle::platform::Answer::Yes}); // remove CR and LF ask about CR LF

        const auto t0 = std::chrono::steady_clock::now();
        w.window.Command(button)->click();
        const auto t1 = std::chrono::steady_clock::now();

        const QString result = w.window.Text2()->Text();
        w.window.Text2()->StoreText(QStringView());
        const auto t2 = std::chrono::steady_clock::now();
        w.window.Text2()->StoreText(result);
        const auto t3 = std::chrono::steady_clock::now();

        if (result.isEmpty() || w.services.messages.UnscriptedQuestions() > 0)
            state.SkipWithError("the command stored nothing");
        state.SetIterationTime(Seconds(t1 - t0));
        commandTotal += Seconds(t1 - t0);
        anchorTotal += Seconds(t3 - t2);
    }
    state.counters["anchor_ms"] = benchmark::Counter(anchorTotal * 1000 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(commandTotal / anchorTotal);
}

void Register(const char* name, int button) {
    benchmark::RegisterBenchmark(name, Command, button)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

} // namespace

int main(int argc, char** argv) {
    return trindle::bench::RunWidgetBenchmarks(argc, argv, [] {
        Register("RemoveSpaces", 1);
        Register("RemoveCrLf", 2);
        Register("RemoveCr", 13);
        Register("RemoveLf", 14);
        Register("RemoveBackspaces", 15);
        Register("RemoveTabs", 16);
        Register("Reverse", 12);
    });
}
