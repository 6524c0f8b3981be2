// The context menu's cut and paste on a 50 MB upper pane, each against the anchor of one plain store
// of the same text into the same pane: a command reads the whole text, builds the new one and stores
// it, so about one store plus the string work is what it should cost.
#include "app/app_state.h"
#include "platform/fakes/fake_services.h"
#include "ui/frmMain.h"
#include "ui/pane_edit_menu.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qint32 kUnits = 50'000'000;
constexpr qint32 kSelStart = kUnits / 2;
constexpr qint32 kSelLength = 1'000'000;

// Lines of 78 characters and a CR LF, cut to 50 M units.
QString FiftyMegabytes() {
    QString line;
    for (int i = 0; i < 78; ++i)
        line += QChar(u'a' + i % 26);
    line += QStringLiteral("\r\n");
    QString text;
    text.reserve(kUnits);
    while (text.size() + line.size() <= kUnits)
        text += line;
    text += QString(kUnits - text.size(), u'z');
    return text;
}

struct Window {
    trindle::app::AppState state;
    trindle::platform::FakeServices services;
    trindle::ui::frmMain window{state, services.Bundle()};
};

const QString& Text() {
    static const QString text = FiftyMegabytes();
    return text;
}

void BM_StoreAnchor(benchmark::State& state) {
    Window w;
    for (auto _ : state)
        w.window.Text1()->StoreText(Text());
    state.SetBytesProcessed(state.iterations() * kUnits);
}

void RunOnFreshPane(benchmark::State& state, trindle::ui::EditCommand command, qint32 selLength) {
    Window w;
    w.state.ActivePane = 1;
    w.services.clipboard.content = QString(1000, u'X');
    for (auto _ : state) {
        state.PauseTiming();
        w.window.Text1()->StoreText(Text());
        w.window.Text1()->SetSelection(kSelStart, selLength);
        state.ResumeTiming();
        w.window.EditMenu().Run(command);
    }
    if (!w.services.messages.Shown().empty())
        state.SkipWithError("the command failed");
    state.SetBytesProcessed(state.iterations() * kUnits);
}

void BM_Cut(benchmark::State& state) { RunOnFreshPane(state, trindle::ui::EditCommand::Cut, kSelLength); }
void BM_Paste(benchmark::State& state) { RunOnFreshPane(state, trindle::ui::EditCommand::Paste, kSelLength); }

BENCHMARK(BM_StoreAnchor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Cut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Paste)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) { return trindle::bench::RunWidgetBenchmarks(argc, argv); }
