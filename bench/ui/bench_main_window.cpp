// The main window's commands end to end on a 50 MB upper text (25 M UTF-16 units): the click reads
// the upper pane, the engine computes, the result is stored in the lower pane. The anchor, timed in
// the same iteration, is storing that same result into the emptied lower pane alone; "ratio" is the
// command's time over the anchor's.
// The same commands and replace on 100 M units and on about 200 MB with the window shown: button to
// painted lower pane, against a memcpy of the upper pane's UTF-8 bytes into a buffer already
// touched, in the same iteration; the same on 100 MB of short lines with tabs. And the first key and
// the first command after a large open, against the second ones.
#include "app/app_state.h"
#include "bare_scintilla.h"
#include "encoding/valid_utf8.h"
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"
#include "platform/fakes/fake_services.h"
#include "resident_memory.h"
#include "short_lines.h"
#include "ui/frmMain.h"
#include "ui/frmReplace.h"
#include "ui/replace_controller.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

using trindle::bench::PeakSince;
using trindle::bench::StartPeak;
using trindle::bench::StatusBytes;

constexpr qsizetype kUpperUnits = 25 * 1024 * 1024;
constexpr qsizetype kLargeUpperUnits = 100'000'000;
// About 200 MB of the upper text's UTF-8 (1.68 bytes a unit).
constexpr qsizetype kUpper200MBUnits = 119'000'000;
// 100 MB of short lines with tabs.
constexpr qsizetype kShortLinesBytes = 100'000'000;

// Japanese and ASCII with every unit some command removes: spaces of both widths, CR LF, lone CR,
// lone LF, tabs and backspaces.
QString UpperText(qsizetype units) {
    const QString piece = QStringLiteral("日本語のテキスト text\t12\r\n全角　空白 and\rlone\ncr\bx ");
    QString text;
    text.reserve(units);
    while (text.size() + piece.size() <= units)
        text += piece;
    text += piece.left(units - text.size());
    return text;
}

// Paragraphs of Japanese and ASCII prose, each about 200 units ended by CR LF: what remove CR LF
// turns into one line, which the wrapped lower pane then shows in rows.
QString ParagraphText(qsizetype units) {
    const QString sentence = QStringLiteral("日本語の文章と English words が混ざった段落です。");
    QString paragraph;
    while (paragraph.size() < 200)
        paragraph += sentence;
    paragraph += QStringLiteral("\r\n");
    QString text;
    text.reserve(units);
    while (text.size() + paragraph.size() <= units)
        text += paragraph;
    text += paragraph.left(units - text.size());
    return text;
}

struct Window {
    trindle::app::AppState state;
    trindle::platform::FakeServices services;
    trindle::ui::frmMain window{state, services.Bundle()};
    qsizetype units;
    // 0: UpperText, 1: ParagraphText, 2: about `units` bytes of short lines (short_lines.h).
    int shape;

    Window(qsizetype upperUnits, int textShape) : units(upperUnits), shape(textShape) {
        if (shape == 2) {
            window.Text1()->StoreText(QString::fromUtf8(trindle::bench::ShortLinesUtf8(units)));
        } else {
            window.Text1()->StoreText(shape == 1 ? ParagraphText(units) : UpperText(units));
        }
    }
};

// The windows are made once they are first asked for (the large one after the 25 M-unit one is gone
// from use, and one large one at a time) and destroyed before the application object, which their
// widgets need until then.
std::unique_ptr<Window> shared;
std::unique_ptr<Window> sharedLarge;

Window& Shared() {
    if (!shared)
        shared = std::make_unique<Window>(kUpperUnits, 0);
    return *shared;
}

// The large window holds `units` of the upper text; asked for another size, it is made again.
Window& SharedLarge(qsizetype units = kLargeUpperUnits, int shape = 0) {
    if (!sharedLarge || sharedLarge->units != units || sharedLarge->shape != shape) {
        sharedLarge.reset();
        sharedLarge = std::make_unique<Window>(units, shape);
    }
    return *sharedLarge;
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

// The page faults of the process so far.
long MinorFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The page faults, peak and after figures and the times of one large click, summed over a
// benchmark's iterations.
struct LargeFigures {
    double command = 0;
    double memcpy = 0;
    double store = 0;
    double floor = 0;
    double peakMost = 0;
    double afterMost = 0;
    long faults = 0;
};

// With TRINDLE_BENCH_PERF_FIFO naming the control FIFO of `perf record -D -1
// --control=fifo:FIFO`, the profile takes the timed clicks alone: `command` is "enable" or "disable".
void PerfControl(const char* command) {
    static FILE* const fifo = [] {
        const char* name = std::getenv("TRINDLE_BENCH_PERF_FIFO");
        return name != nullptr ? std::fopen(name, "w") : nullptr;
    }();
    if (fifo != nullptr) {
        std::fprintf(fifo, "%s\n", command);
        std::fflush(fifo);
    }
}

// The least that putting `utf8` into a Scintilla document can cost: its insertion alone into an
// emptied document without style bytes, the buffer asked for at once, no notification, no undo,
// nothing shown; the store of any pane over Scintilla costs at least this.
double ScintillaInsertion(QsciScintillaBase& scintilla, const QByteArray& utf8) {
    scintilla.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    const auto t0 = std::chrono::steady_clock::now();
    scintilla.SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(utf8.size() + 1));
    scintilla.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, 0UL, 0L);
    scintilla.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()),
                            utf8.constData());
    const auto t1 = std::chrono::steady_clock::now();
    scintilla.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    return std::chrono::duration<double>(t1 - t0).count();
}

// Button to painted result on a large upper pane, the window shown: `prepare` (untimed) readies the
// click, `click` (timed) runs the command, and a forced repaint of the lower pane ends the time. The
// anchor is a memcpy of the upper pane's UTF-8 bytes into a buffer already touched; `store_alone_ms`
// is the store of the same result into the emptied lower pane with its repaint, and
// `scintilla_floor_ms` Scintilla's own insertion of the result's UTF-8 alone (ScintillaInsertion).
// Besides the times: the peak resident memory during the command above what the program held
// just before it, and what it holds after it above that, both as multiples of the upper pane's
// UTF-8; and the page faults of the command (a fault takes a 4 KB page or a 2 MB huge page).
template <typename Prepare, typename Click>
void MeasureLarge(benchmark::State& state, Window& w, const Prepare& prepare, const Click& click) {
    if (!w.window.isVisible()) {
        w.window.show();
        QApplication::processEvents();
    }
    const QByteArray upperUtf8 = w.window.Text1()->Text().toUtf8();
    QByteArray to(upperUtf8.size(), '\0');
    QsciScintillaBase floorEditor;
    trindle::bench::MakeBare(floorEditor);
    LargeFigures f;
    for (auto _ : state) {
        w.window.Text2()->StoreText(QStringView());
        w.window.Text2()->repaint();
        w.services.messages.Reset();
        prepare();

        const qint64 before = StartPeak();
        const long faultsBefore = MinorFaults();
        PerfControl("enable");
        const auto t0 = std::chrono::steady_clock::now();
        click();
        w.window.Text2()->repaint();
        const auto t1 = std::chrono::steady_clock::now();
        PerfControl("disable");
        f.faults += MinorFaults() - faultsBefore;
        const auto file = double(upperUtf8.size());
        f.peakMost = std::max(f.peakMost, double(PeakSince(before)) / file);
        f.afterMost = std::max(f.afterMost, double(StatusBytes("VmRSS") - before) / file);
        std::memcpy(to.data(), upperUtf8.constData(), std::size_t(upperUtf8.size()));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();

        if (w.window.Text2()->IsEmpty() || w.services.messages.UnscriptedQuestions() > 0)
            state.SkipWithError("the command stored nothing");
        // What of it is the store of the result and its paint alone.
        const QString result = w.window.Text2()->Text();
        w.window.Text2()->StoreText(QStringView());
        const auto t3 = std::chrono::steady_clock::now();
        w.window.Text2()->StoreText(result);
        w.window.Text2()->repaint();
        const auto t4 = std::chrono::steady_clock::now();
        f.floor += ScintillaInsertion(floorEditor, result.toUtf8());
        state.SetIterationTime(Seconds(t1 - t0));
        f.command += Seconds(t1 - t0);
        f.memcpy += Seconds(t2 - t1);
        f.store += Seconds(t4 - t3);
    }
    w.window.Text2()->StoreText(QStringView());
    const auto perIteration = [&](double total) {
        return benchmark::Counter(total * 1000 / double(state.iterations()));
    };
    state.counters["store_alone_ms"] = perIteration(f.store);
    state.counters["memcpy_ms"] = perIteration(f.memcpy);
    state.counters["scintilla_floor_ms"] = perIteration(f.floor);
    state.counters["floor_x_memcpy"] = benchmark::Counter(f.floor / f.memcpy);
    state.counters["memcpy_ratio"] = benchmark::Counter(f.command / f.memcpy);
    state.counters["peak_x_file"] = benchmark::Counter(f.peakMost);
    state.counters["after_x_file"] = benchmark::Counter(f.afterMost);
    state.counters["faults"] = benchmark::Counter(double(f.faults) / double(state.iterations()));
    state.counters["file_mb"] = benchmark::Counter(double(upperUtf8.size()) / 1e6);
}

// A clean-up command or reverse on `units` of the upper text, or of paragraphs (remove CR and LF ask
// about CR LF: yes).
void LargeCommand(benchmark::State& state, int button, qsizetype units, int shape) {
    Window& w = SharedLarge(units, shape);
    MeasureLarge(
        state, w, [&] { w.services.messages.Script({trindle::platform::Answer::Yes}); },
        [&] { w.window.Command(button)->click(); });
}

// Replace: the main window's replace command opens the dialog and the find and replacement texts are
// typed in (untimed); the time runs from the click of the dialog's replace button, which reads the
// upper pane, replaces every occurrence, stores the lower pane and closes the dialog, to the painted
// lower pane. The find text occurs once in every 38 units; its replacement takes as many bytes, or
// (`longer`) twice as many, which makes the result's UTF-8 an eighth longer than the upper pane's.
void LargeReplace(benchmark::State& state, qsizetype units, bool longer, int shape) {
    Window& w = SharedLarge(units, shape);
    const QString find = longer ? QStringLiteral("text") : QStringLiteral("テキスト");
    const QString replacement = longer ? QStringLiteral("テキスト") : QStringLiteral("てきすと");
    trindle::ui::frmReplace* dialog = nullptr;
    MeasureLarge(
        state, w,
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            w.window.Command(3)->click();
            dialog = w.window.Replace().Dialog();
            dialog->findChild<trindle::platform::ExactTextEdit*>(QStringLiteral("Text1"))->StoreText(find);
            dialog->findChild<trindle::platform::ExactTextEdit*>(QStringLiteral("Text2"))
                ->StoreText(replacement);
        },
        [&] { dialog->findChild<QPushButton*>(QStringLiteral("Command1"))->click(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void RegisterLargeReplace(const char* name, qsizetype units, bool longer, int shape = 0) {
    benchmark::RegisterBenchmark(name, LargeReplace, units, longer, shape)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

void RegisterLarge(const char* name, int button, qsizetype units = kLargeUpperUnits, int shape = 0) {
    benchmark::RegisterBenchmark(name, LargeCommand, button, units, shape)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

void Register(const char* name, int button) {
    benchmark::RegisterBenchmark(name, Command, button)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

// What follows an open, each timed to its repaint: the upper pane stored (untimed) from range(0) MB
// of short lines as an open stores a well-formed UTF-8 file, then a typed key and a second one; and
// (range(1) 1) stored afresh, remove spaces and remove spaces again, the lower pane emptied before
// each. The counters are in ms; first_x_second is the first key's time over the second's.
void AfterOpen(benchmark::State& state) {
    const QByteArray bytes = trindle::bench::ShortLinesUtf8(state.range(0) << 20);
    const bool commands = state.range(1) != 0;
    Window w(0, 0);
    w.window.show();
    QApplication::processEvents();
    auto& upper = *w.window.Text1();
    const auto open = [&] {
        w.window.Text2()->StoreText(QStringView());
        upper.StoreText(QStringView());
        // A file's bytes are the pane's own to spend, as a fresh copy is.
        upper.StoreUtf8(*trindle::platform::ValidUtf8::Check(QByteArray(bytes.constData(), bytes.size())));
        upper.repaint();
        w.window.Text2()->repaint();
    };
    const auto timed = [](trindle::platform::ExactTextEdit& shown, const auto& op) {
        const auto t0 = std::chrono::steady_clock::now();
        op();
        shown.repaint();
        return Seconds(std::chrono::steady_clock::now() - t0) * 1000;
    };
    const auto key = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(&trindle::platform::ScintillaOf(upper), &press);
    };
    const auto removeSpaces = [&] {
        w.window.Text2()->StoreText(QStringView());
        w.window.Text2()->repaint();
        return timed(*w.window.Text2(), [&] { w.window.Command(1)->click(); });
    };
    std::map<std::string, double> ms;
    for (auto _ : state) {
        if (commands) {
            open();
            ms["first_command"] += removeSpaces();
            ms["second_command"] += removeSpaces();
        }
        open();
        const double first = timed(upper, key);
        ms["first_key"] += first;
        ms["second_key"] += timed(upper, key);
        state.SetIterationTime(first / 1000);
    }
    w.window.Text2()->StoreText(QStringView());
    upper.StoreText(QStringView());
    for (const auto& [name, total] : ms)
        state.counters[name + "_ms"] = total / double(state.iterations());
    state.counters["first_x_second"] = ms["first_key"] / ms["second_key"];
    if (commands)
        state.counters["first_x_second_command"] = ms["first_command"] / ms["second_command"];
}

} // namespace

int main(int argc, char** argv) {
    const auto release = [] {
        sharedLarge.reset();
        shared.reset();
    };
    const auto registerAll = [] {
        Register("RemoveSpaces", 1);
        Register("RemoveCrLf", 2);
        Register("RemoveCr", 13);
        Register("RemoveLf", 14);
        Register("RemoveBackspaces", 15);
        Register("RemoveTabs", 16);
        Register("Reverse", 12);
        RegisterLarge("Painted100M/RemoveSpaces", 1);
        RegisterLarge("Painted100M/RemoveCrLf", 2);
        RegisterLarge("Painted100M/RemoveCr", 13);
        RegisterLarge("Painted100M/RemoveLf", 14);
        RegisterLarge("Painted100M/RemoveBackspaces", 15);
        RegisterLarge("Painted100M/RemoveTabs", 16);
        RegisterLarge("Painted100M/Reverse", 12);
        RegisterLarge("Painted100M/ParagraphsRemoveCrLf", 2, kLargeUpperUnits, 1);
        RegisterLarge("PaintedShortLines100MB/RemoveSpaces", 1, kShortLinesBytes, 2);
        RegisterLargeReplace("PaintedShortLines100MB/ReplaceLonger", kShortLinesBytes, true, 2);
        RegisterLarge("Painted200MB/RemoveSpaces", 1, kUpper200MBUnits);
        RegisterLarge("Painted200MB/RemoveCrLf", 2, kUpper200MBUnits);
        RegisterLarge("Painted200MB/RemoveCr", 13, kUpper200MBUnits);
        RegisterLarge("Painted200MB/RemoveLf", 14, kUpper200MBUnits);
        RegisterLarge("Painted200MB/RemoveBackspaces", 15, kUpper200MBUnits);
        RegisterLarge("Painted200MB/RemoveTabs", 16, kUpper200MBUnits);
        RegisterLarge("Painted200MB/Reverse", 12, kUpper200MBUnits);
        RegisterLargeReplace("Painted100M/Replace", kLargeUpperUnits, false);
        RegisterLargeReplace("Painted100M/ReplaceLonger", kLargeUpperUnits, true);
        RegisterLargeReplace("Painted200MB/Replace", kUpper200MBUnits, false);
        RegisterLargeReplace("Painted200MB/ReplaceLonger", kUpper200MBUnits, true);
        benchmark::RegisterBenchmark("AfterOpen", AfterOpen)
            ->Args({100, 1})
            ->Args({1000, 0})
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    };
    return trindle::bench::RunWidgetBenchmarks(argc, argv, registerAll, release);
}
