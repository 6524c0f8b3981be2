// The pane widget on large texts, each figure next to its anchor in the same run:
// - storing 100 M units and reading them back, against QScintilla's own setText() and text() on
//   a plain QsciScintilla (time and peak transient memory, as ratios) and a memcpy of the UTF-8;
// - the character count of 100 M units, against a memcpy of their UTF-8 and reading them out;
// - placing a selection at the end of that text, against Scintilla counting the units from the start;
// - a key press in a pane holding 50 M units, against the same key press in an empty pane;
// - the first paint of a text that is one long line, against the same text in short lines, under
//   the display settings that might make Scintilla lay it out faster;
// - Scintilla's own wrap at the pane's width, against the pane without it, and the widget's own
//   planning of every row's end from the characters' widths, against a memcpy of the text's UTF-8;
// - the accessible row at an offset of a wrapped line of 20 M units.
#include "bare_scintilla.h"
#include "encoding/utf8_of.h"
#include "encoding/utf8_units.h"
#include "engine/text_engine.h"
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"
#include "pane/row_planner.h"
#include "widget_bench_main.h"

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>

using trindle::platform::ExactTextEdit;

namespace {

// Resident memory: current and peak since the last reset, in MB (Linux).
double StatusMb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
    }
    return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Runs `op` and returns its seconds; `transientMb` gets the resident peak above the start.
template <typename Op> double Measure(Op&& op, double& transientMb) {
    const double before = StatusMb("VmRSS:");
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    op();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    transientMb = StatusMb("VmHWM:") - before;
    return seconds;
}

// Mixed Japanese and ASCII lines of 80 units with CR LF, the shape of a typical large input.
QString MixedText(qsizetype units, bool oneLine) {
    const QString line =
        QString::fromUtf16(
            u"日本語の文章と　全角スペース、そしてASCII text with spaces\tand a tab 0123456789") +
        (oneLine ? QStringLiteral("..") : QStringLiteral("\r\n"));
    QString text = line.repeated(units / line.size() + 1);
    text.truncate(units);
    return text;
}

const QString& Text100M() {
    static const QString text = MixedText(100'000'000, false);
    return text;
}

// A memcpy of `bytes` into a buffer already touched: the cost of moving them once at memory speed.
class WarmCopy {
public:
    explicit WarmCopy(const QByteArray& bytes) : bytes_(bytes), to_(bytes.size(), '\0') {}
    double Seconds() {
        QElapsedTimer timer;
        timer.start();
        std::memcpy(to_.data(), bytes_.constData(), std::size_t(bytes_.size()));
        benchmark::DoNotOptimize(to_.data());
        benchmark::ClobberMemory();
        return double(timer.nsecsElapsed()) / 1e9;
    }

private:
    const QByteArray& bytes_;
    QByteArray to_;
};

void BM_Store100M(benchmark::State& state) {
    const QString& text = Text100M();
    const QByteArray utf8 = text.toUtf8();
    WarmCopy copy(utf8);
    QsciScintilla plain;
    plain.setUtf8(true);
    ExactTextEdit pane;
    double setTextS = 0, storeS = 0, memcpyS = 0, setTextMb = 0, storeMb = 0;
    for (auto _ : state) {
        setTextS += Measure([&] { plain.setText(text); }, setTextMb);
        plain.setText(QString());
        memcpyS += copy.Seconds();
        const double seconds = Measure(
            [&] {
                pane.StoreText(text);
                // What every later use of the pane needs first: its length and a selection.
                benchmark::DoNotOptimize(pane.TextLength() + pane.SelStart());
            },
            storeMb);
        storeS += seconds;
        state.SetIterationTime(seconds);
        pane.StoreText(u"");
    }
    const double n = double(state.iterations());
    state.counters["setText_s"] = setTextS / n;
    state.counters["StoreText_s"] = storeS / n;
    state.counters["memcpy_utf8_s"] = memcpyS / n;
    state.counters["time_ratio"] = storeS / setTextS;
    state.counters["memcpy_ratio"] = storeS / memcpyS;
    state.counters["setText_peak_MB"] = setTextMb;
    state.counters["StoreText_peak_MB"] = storeMb;
    state.counters["memory_ratio"] = storeMb / setTextMb;
}
BENCHMARK(BM_Store100M)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Where the store of 100 M units goes, each part timed alone: the conversion to UTF-8, one scan of
// those bytes for line ends, and Scintilla's own insertion of them into an empty document without
// style bytes, notifications or undo (what the widget asks of it: one target replacement; and two
// other ways in, for comparison); beside the whole store.
void BM_StoreParts100M(benchmark::State& state) {
    const QString& text = Text100M();
    const QByteArray plainUtf8 = text.toUtf8();
    WarmCopy copy(plainUtf8);
    QsciScintillaBase raw;
    trindle::bench::MakeBare(raw);
    ExactTextEdit pane;
    std::map<std::string, double> ms;
    for (auto _ : state) {
        ms["memcpy"] += copy.Seconds() * 1e3;
        QElapsedTimer timer;
        timer.start();
        const QByteArray utf8 = trindle::platform::Utf8Of(text);
        ms["utf8"] += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        std::int64_t lines = trindle::platform::LineEndsIn(utf8.constData(), utf8.size()).lines;
        ms["line_scan"] += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(lines);
        timer.restart();
        raw.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, 0UL, 0L);
        raw.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()),
                          utf8.constData());
        ms["scintilla_insert"] += double(timer.nsecsElapsed()) / 1e6;
        raw.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
        // Two other ways in: the buffer asked for first (SCI_ALLOCATE), and the text appended in
        // pieces of 1 MB.
        timer.restart();
        raw.SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(utf8.size() + 1));
        ms["scintilla_allocate"] += double(timer.nsecsElapsed()) / 1e6;
        raw.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, 0UL, 0L);
        raw.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()),
                          utf8.constData());
        ms["scintilla_allocate_insert"] += double(timer.nsecsElapsed()) / 1e6;
        raw.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
        timer.restart();
        constexpr qsizetype kPiece = 1 << 20;
        for (qsizetype at = 0; at < utf8.size(); at += kPiece)
            raw.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                              static_cast<unsigned long>(std::min(kPiece, utf8.size() - at)),
                              utf8.constData() + at);
        ms["scintilla_append_pieces"] += double(timer.nsecsElapsed()) / 1e6;
        raw.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
        timer.restart();
        pane.StoreText(text);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        ms["store"] += seconds * 1e3;
        state.SetIterationTime(seconds);
        pane.StoreText(u"");
    }
    for (const auto& [name, total] : ms)
        state.counters[name + "_ms"] = total / double(state.iterations());
    state.counters["memcpy_ratio"] = ms["store"] / ms["memcpy"];
}
BENCHMARK(BM_StoreParts100M)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// range(0) M units as one line (the widget cuts it into display lines) against the same text in lines
// of 80: the store and first paint of a pane shown at its normal size, with the resident peak above
// the start of each. Manual time: the one line's store and paint.
void BM_StoreOneLine(benchmark::State& state) {
    const qsizetype units = state.range(0) * 1'000'000;
    const QString lines = MixedText(units, false);
    const QString oneLine = MixedText(units, true);
    ExactTextEdit pane;
    pane.resize(569, 201);
    pane.show();
    QApplication::processEvents();
    double linesS = 0, oneLineS = 0, linesMb = 0, oneLineMb = 0;
    const auto storeAndPaint = [&](const QString& text) {
        pane.StoreText(text);
        pane.repaint();
    };
    for (auto _ : state) {
        linesS += Measure([&] { storeAndPaint(lines); }, linesMb);
        pane.StoreText(u"");
        const double seconds = Measure([&] { storeAndPaint(oneLine); }, oneLineMb);
        oneLineS += seconds;
        state.SetIterationTime(seconds);
        pane.StoreText(u"");
    }
    const double n = double(state.iterations());
    state.counters["lines_s"] = linesS / n;
    state.counters["one_line_s"] = oneLineS / n;
    state.counters["lines_peak_MB"] = linesMb;
    state.counters["one_line_peak_MB"] = oneLineMb;
    state.counters["peak_ratio"] = oneLineMb / linesMb;
}
BENCHMARK(BM_StoreOneLine)->Arg(100)->Arg(200)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// The count command's figure on 100 M units: the pane's CountChars against a memcpy of the pane's
// UTF-8 bytes, and against reading the text out and counting it with the engine.
void BM_CountChars100M(benchmark::State& state) {
    const QString& text = Text100M();
    const QByteArray utf8 = text.toUtf8();
    WarmCopy copy(utf8);
    ExactTextEdit pane;
    pane.StoreText(text);
    // Scintilla's gap somewhere in the middle, as after an edit there.
    pane.SetSelection(pane.TextLength() / 2, 0);
    pane.ReplaceSelection(u"x");
    double countS = 0, memcpyS = 0, readS = 0;
    bool same = true;
    for (auto _ : state) {
        memcpyS += copy.Seconds();
        QElapsedTimer timer;
        timer.start();
        const qint32 count = pane.CountChars();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        countS += seconds;
        state.SetIterationTime(seconds);
        timer.restart();
        const qint32 byReading = trindle::engine::CountChars(pane.Text());
        readS += double(timer.nsecsElapsed()) / 1e9;
        same = same && count == byReading;
    }
    if (!same)
        state.SkipWithError("the two counts differ");
    const double n = double(state.iterations());
    state.counters["memcpy_utf8_ms"] = memcpyS / n * 1e3;
    state.counters["read_and_count_ms"] = readS / n * 1e3;
    state.counters["memcpy_ratio"] = countS / memcpyS;
    state.counters["read_and_count_ratio"] = readS / memcpyS;
}
BENCHMARK(BM_CountChars100M)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Read100M(benchmark::State& state) {
    const QString& text = Text100M();
    QsciScintilla plain;
    plain.setUtf8(true);
    plain.setText(text);
    ExactTextEdit pane;
    pane.StoreText(text);
    double textS = 0, readS = 0, mb = 0;
    bool same = true;
    for (auto _ : state) {
        QString viaText, viaPane;
        textS += Measure([&] { viaText = plain.text(); }, mb);
        const double seconds = Measure([&] { viaPane = pane.Text(); }, mb);
        readS += seconds;
        same = same && viaPane == text;
        state.SetIterationTime(seconds);
    }
    if (!same)
        state.SkipWithError("the pane did not give its text back");
    state.counters["text_s"] = textS / double(state.iterations());
    state.counters["Text_s"] = readS / double(state.iterations());
    state.counters["time_ratio"] = readS / textS;
}
BENCHMARK(BM_Read100M)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Alternates between the very end and a place on the line before, so that no remembered position
// helps: each mapping is a line look-up and a count within one line.
void BM_SelectionAtTheEnd100M(benchmark::State& state) {
    const QString& text = Text100M();
    ExactTextEdit pane;
    pane.StoreText(text);
    const qint32 length = pane.TextLength();
    qint64 sum = 0;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        pane.SetSelection(flip ? length - 1 : length - 120, 1);
        sum += pane.SelStart() + pane.SelLength();
    }
    benchmark::DoNotOptimize(sum);
    QElapsedTimer timer;
    timer.start();
    const long end = ScintillaOf(pane).SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const long units = ScintillaOf(pane).SendScintilla(QsciScintillaBase::SCI_COUNTCODEUNITS, 0UL, end);
    const double countFromStartUs = double(timer.nsecsElapsed()) / 1e3;
    benchmark::DoNotOptimize(units);
    state.counters["count_from_start_us"] = countFromStartUs;
}
BENCHMARK(BM_SelectionAtTheEnd100M)->Unit(benchmark::kMicrosecond);

// Inside one line of 20 M units, far from the line start and with nothing remembered near.
void BM_SelectionInALongLine20M(benchmark::State& state) {
    ExactTextEdit pane;
    pane.StoreText(MixedText(20'000'000, true));
    qint64 sum = 0;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        pane.SetSelection(flip ? 19'999'000 : 10'000'000, 5);
        sum += pane.SelStart();
    }
    benchmark::DoNotOptimize(sum);
    QElapsedTimer timer;
    timer.start();
    const long units =
        ScintillaOf(pane).SendScintilla(QsciScintillaBase::SCI_COUNTCODEUNITS, 0UL,
                                        ScintillaOf(pane).SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    state.counters["scintilla_count_line_us"] = double(timer.nsecsElapsed()) / 1e3;
    benchmark::DoNotOptimize(units);
}
BENCHMARK(BM_SelectionInALongLine20M)->Unit(benchmark::kMicrosecond);

// A typed character and its backspace with a change handler that asks whether the pane is empty
// (what the enabling rules do on every change); range(0) is the pane's size in M units.
void BM_TypeIntoPane(benchmark::State& state) {
    ExactTextEdit pane;
    pane.StoreText(MixedText(state.range(0) * 1'000'000, false));
    pane.SetSelection(pane.TextLength() / 2, 0);
    int empty = 0;
    QObject::connect(&pane, &ExactTextEdit::changed, [&] { empty += pane.IsEmpty() ? 1 : 0; });
    for (auto _ : state) {
        QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(&ScintillaOf(pane), &x);
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QCoreApplication::sendEvent(&ScintillaOf(pane), &back);
    }
    benchmark::DoNotOptimize(empty);
}
BENCHMARK(BM_TypeIntoPane)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

// The display settings tried on the long line.
enum Setting {
    kDefault,
    kWrapChar,
    kOnePhase,
    kNoPositionCache,
    kLargePositionCache,
    kWholeDocumentLayoutCache
};
constexpr const char* kSettingNames[] = {
    "default",           "wrap by character",    "one drawing phase",
    "no position cache", "large position cache", "whole-document layout cache"};

void Apply(ExactTextEdit& pane, Setting setting) {
    switch (setting) {
    case kDefault:
        break;
    case kWrapChar:
        ScintillaOf(pane).setWrapMode(QsciScintilla::WrapCharacter);
        break;
    case kOnePhase:
        ScintillaOf(pane).SendScintilla(QsciScintillaBase::SCI_SETPHASESDRAW,
                                        QsciScintillaBase::SC_PHASES_ONE);
        break;
    case kNoPositionCache:
        ScintillaOf(pane).SendScintilla(QsciScintillaBase::SCI_SETPOSITIONCACHE, 0UL);
        break;
    case kLargePositionCache:
        ScintillaOf(pane).SendScintilla(QsciScintillaBase::SCI_SETPOSITIONCACHE, 100'000UL);
        break;
    case kWholeDocumentLayoutCache:
        ScintillaOf(pane).SendScintilla(QsciScintillaBase::SCI_SETLAYOUTCACHE,
                                        QsciScintillaBase::SC_CACHE_DOCUMENT);
        break;
    }
}

// range(0): M units, range(1): one line (1) or lines of 80 units (0), range(2): the setting.
// Manual time: the first paint after the store; the counters are the store before it (store_ms) and
// the next click with its repaint (click_ms).
void BM_FirstPaint(benchmark::State& state) {
    const QString text = MixedText(state.range(0) * 1'000'000, state.range(1) != 0);
    const auto setting = static_cast<Setting>(state.range(2));
    state.SetLabel(std::string(state.range(1) != 0 ? "one line, " : "short lines, ") +
                   kSettingNames[setting]);
    double clickMs = 0;
    double storeMs = 0;
    for (auto _ : state) {
        ExactTextEdit pane;
        pane.resize(569, 201);
        Apply(pane, setting);
        pane.show();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        pane.StoreText(text);
        storeMs += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        pane.repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        timer.restart();
        const QPoint at(200, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, ScintillaOf(pane).viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ScintillaOf(pane).viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, ScintillaOf(pane).viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ScintillaOf(pane).viewport(), &release);
        pane.repaint();
        clickMs += double(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["click_ms"] = clickMs / double(state.iterations());
    state.counters["store_ms"] = storeMs / double(state.iterations());
}
BENCHMARK(BM_FirstPaint)
    ->ArgsProduct({{2},
                   {0, 1},
                   {kDefault, kWrapChar, kOnePhase, kNoPositionCache, kLargePositionCache,
                    kWholeDocumentLayoutCache}})
    ->Args({20, 0, kDefault})
    ->Args({20, 1, kDefault})
    ->Args({20, 1, kWrapChar})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What a display document would cost: the 20 M units of one line handed to Scintilla with a line
// feed every range(0) units, and as the one line it is (range(0) 0: the widget cuts it into display
// lines itself), against the same text in lines of 80 with CR LF (range(1) 1). Manual time: the store and the
// first paint; the counters are each action with its repaint, in ms.
void BM_DisplayLines(benchmark::State& state) {
    const qsizetype every = state.range(0);
    QString text = MixedText(20'000'000, state.range(1) == 0);
    if (every > 0) {
        QString broken;
        broken.reserve(text.size() + text.size() / every + 1);
        for (qsizetype at = 0; at < text.size(); at += every) {
            broken += QStringView(text).mid(at, every);
            broken += QLatin1Char('\n');
        }
        text = broken;
    }
    state.SetLabel(state.range(1) != 0 ? "lines of 80 (anchor)"
                   : every != 0        ? "line feeds every " + std::to_string(every)
                                       : std::string("one line (the widget's display breaks)"));
    std::map<std::string, double> ms;
    for (auto _ : state) {
        ExactTextEdit pane;
        pane.resize(569, 201);
        pane.show();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        pane.StoreText(text);
        ms["store"] += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        pane.repaint();
        ms["paint"] += double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9 + ms["store"] / 1e3);
        const auto timed = [&](const char* name, const std::function<void()>& op) {
            QElapsedTimer t;
            t.start();
            op();
            pane.repaint();
            ms[name] += double(t.nsecsElapsed()) / 1e6;
        };
        const auto key = [&](int code, Qt::KeyboardModifiers mods, const QString& typed = {}) {
            QKeyEvent press(QEvent::KeyPress, code, mods, typed);
            QCoreApplication::sendEvent(&ScintillaOf(pane), &press);
        };
        timed("click", [&] {
            const QPoint at(200, 25);
            QMouseEvent press(QEvent::MouseButtonPress, at, ScintillaOf(pane).viewport()->mapToGlobal(at),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(ScintillaOf(pane).viewport(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, ScintillaOf(pane).viewport()->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(ScintillaOf(pane).viewport(), &release);
        });
        timed("type", [&] { key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); });
        timed("backspace", [&] { key(Qt::Key_Backspace, Qt::NoModifier); });
        timed("shift_right", [&] { key(Qt::Key_Right, Qt::ShiftModifier); });
        timed("page_down", [&] { key(Qt::Key_PageDown, Qt::NoModifier); });
        const QString thousand = text.mid(1000, 1000);
        timed("paste_1000", [&] { pane.ReplaceSelection(thousand); });
        timed("ctrl_end", [&] { key(Qt::Key_End, Qt::ControlModifier); });
    }
    for (const auto& [name, total] : ms)
        state.counters[name + "_ms"] = total / double(state.iterations());
}
BENCHMARK(BM_DisplayLines)
    ->Args({0, 1})
    ->Args({60, 0})
    ->Args({500, 0})
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({4000, 0})
    ->Args({0, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return trindle::bench::RunWidgetBenchmarks(argc, argv); }

namespace {

// The pane wrapping at its width (a display break at every row's end), against the pane without
// wrapping: range(0) M units, range(1) one line (1) or lines of 80 (0), range(2) wrap off (0) or on
// (1). Manual time: the store and the first paint. The counters: the store alone, each action right
// after it with its repaint (ms), the longest return of the event loop in the second after them (ms),
// and the resident memory above the start after the paint and at the end (MB).
void BM_Wrapped(benchmark::State& state) {
    const QString text = MixedText(state.range(0) * 1'000'000, state.range(1) != 0);
    const bool wrap = state.range(2) != 0;
    state.SetLabel(std::string(state.range(1) != 0 ? "one line" : "lines of 80") + (wrap ? ", wrapped" : ""));
    std::map<std::string, double> ms;
    for (auto _ : state) {
        const double rssBefore = StatusMb("VmRSS:");
        ExactTextEdit pane;
        pane.resize(569, 201);
        auto& view = ScintillaOf(pane);
        if (wrap)
            pane.WrapAtWidth();
        pane.show();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        pane.StoreText(text);
        ms["store"] += double(timer.nsecsElapsed()) / 1e6;
        pane.repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        ms["rss_paint_mb"] += StatusMb("VmRSS:") - rssBefore;
        const auto timed = [&](const char* name, const std::function<void()>& op) {
            QElapsedTimer t;
            t.start();
            op();
            pane.repaint();
            ms[name] += double(t.nsecsElapsed()) / 1e6;
        };
        const auto key = [&](int code, Qt::KeyboardModifiers mods, const QString& typed = {}) {
            QKeyEvent press(QEvent::KeyPress, code, mods, typed);
            QCoreApplication::sendEvent(&view, &press);
        };
        timed("click", [&] {
            const QPoint at(200, 25);
            QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view.viewport(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, view.viewport()->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view.viewport(), &release);
        });
        timed("type", [&] { key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); });
        timed("backspace", [&] { key(Qt::Key_Backspace, Qt::NoModifier); });
        timed("page_down", [&] { key(Qt::Key_PageDown, Qt::NoModifier); });
        timed("ctrl_end", [&] { key(Qt::Key_End, Qt::ControlModifier); });
        timed("ctrl_home", [&] { key(Qt::Key_Home, Qt::ControlModifier); });
        QElapsedTimer idle;
        idle.start();
        double longest = 0;
        while (idle.elapsed() < 1000) {
            QElapsedTimer step;
            step.start();
            QApplication::processEvents();
            longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
        }
        ms["idle_pause"] += longest;
        ms["rss_end_mb"] += StatusMb("VmRSS:") - rssBefore;
    }
    for (const auto& [name, total] : ms)
        state.counters[name] = total / double(state.iterations());
}
BENCHMARK(BM_Wrapped)
    ->ArgsProduct({{50}, {0}, {0, 1}})
    ->ArgsProduct({{20}, {1}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What a screen reader asks at every Down arrow: the line at the caret, which is the row on screen,
// in a wrapped pane holding one line of range(0) M units, at offsets spread over the line. The
// counter: the text's own line there (a paragraph), read once.
void BM_AccessibleRow(benchmark::State& state) {
    const QString text = MixedText(state.range(0) * 1'000'000, true);
    ExactTextEdit pane;
    pane.resize(569, 201);
    pane.WrapAtWidth();
    pane.show();
    QApplication::processEvents();
    pane.StoreText(text);
    QAccessibleTextInterface* accessible =
        QAccessible::queryAccessibleInterface(&ScintillaOf(pane))->textInterface();
    int offset = 0;
    int start = 0;
    int end = 0;
    for (auto _ : state) {
        offset = (offset + 7'654'321) % int(text.size());
        benchmark::DoNotOptimize(accessible->textAtOffset(offset, QAccessible::LineBoundary, &start, &end));
    }
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(accessible->textAtOffset(offset, QAccessible::ParagraphBoundary, &start, &end));
    state.counters["paragraph_ms"] = double(timer.nsecsElapsed()) / 1e6;
}
BENCHMARK(BM_AccessibleRow)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// Where every row of the pane ends, planned from the characters' widths in the pane's font
// (`RowPlanner::Plan` on the whole text, rows of at most 2048 bytes, on the usable cores), over the
// UTF-8 of range(0) M units, one line (range(1) 1) or lines of 80 (0). The planner is made once, so
// after the first iteration every character is measured. Manual time: the planning; `ratio_memcpy`
// is its time over a memcpy of the same bytes, `rows` the rows planned.
void BM_RowStarts(benchmark::State& state) {
    const QByteArray utf8 = MixedText(state.range(0) * 1'000'000, state.range(1) != 0).toUtf8();
    state.SetLabel(state.range(1) != 0 ? "one line" : "lines of 80");
    ExactTextEdit pane;
    const QFontMetricsF metrics(ScintillaOf(pane).font());
    trindle::platform::RowPlanner planner(
        [&](char32_t c) { return metrics.horizontalAdvance(QString::fromUcs4(&c, 1)); },
        8 * metrics.horizontalAdvance(u' '));
    const double width = 569 - 2 - 2 * metrics.horizontalAdvance(u'a');
    const auto lines = std::count(utf8.begin(), utf8.end(), '\n') + (utf8.endsWith('\n') ? 0 : 1);
    WarmCopy copy(utf8);
    double seconds = 0;
    double memcpySeconds = 0;
    std::size_t breaks = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        breaks = planner.Plan(utf8.constData(), utf8.size(), width, 2048).size();
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        memcpySeconds += copy.Seconds();
    }
    state.counters["rows"] = double(breaks) + double(lines);
    state.counters["memcpy_ms"] = memcpySeconds * 1e3 / double(state.iterations());
    state.counters["ratio_memcpy"] = seconds / memcpySeconds;
}
BENCHMARK(BM_RowStarts)
    ->Args({20, 1})
    ->Args({50, 0})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Whether rows are left to plan in idle time (a tree without idle planning has none).
template <typename Internals = trindle::platform::ExactTextEditInternals>
bool RowsPending(const ExactTextEdit& pane) {
    if constexpr (requires { Internals::RowsPending(pane); }) {
        return Internals::RowsPending(pane);
    } else {
        return false;
    }
}

// Wrapped rows (every Scintilla line but a line of the text's last) ending half a full-width cell or
// more short of the widest row: in a paragraph of full-width characters only, every row holds as
// many, so such a row is one an edit or a chunk's start left short.
long ShortRows(ExactTextEdit& pane) {
    QsciScintilla& view = ScintillaOf(pane);
    const long lines = view.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    const auto xAt = [&](long pos) {
        return view.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos);
    };
    const long cell = long(QFontMetricsF(view.font()).horizontalAdvance(u'\u3042'));
    std::vector<long> ends;
    long widest = 0;
    for (long line = 0; line + 1 < lines; ++line) {
        const long end = view.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
        ends.push_back(xAt(end) - xAt(view.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line)));
        widest = std::max(widest, ends.back());
    }
    return long(std::count_if(ends.begin(), ends.end(), [&](long x) { return x <= widest - cell / 2; }));
}

// A paragraph of range(0) × 100 K full-width characters (Japanese, no line end; 3 bytes each), or
// as many in lines of 42, in a wrapped pane, the caret at its start: a Delete there moves every
// row's end by a character, and then a zoom in plans every row at the new widths. Manual time: the
// Delete until it returns with its repaint. Counters (ms): each action's return (`delete`, `zoom`),
// the time until no row is left to plan (`delete_full`, `zoom_full`; 0 where nothing is left for
// later), the longest return of the event loop meanwhile, and in a paragraph the rows left short
// afterwards (`*_short_rows`).
void BM_ReplanLongParagraph(benchmark::State& state) {
    QString text;
    const QString piece = QStringLiteral("吾輩は猫である名前はまだ無いどこで生れたかとんと見当がつかぬ");
    while (text.size() < state.range(0) * 100'000) {
        text += piece;
        // range(1) 1: lines of 42 characters (a row each until the zoom in), not a paragraph.
        if (state.range(1) != 0)
            text += QStringLiteral("吾輩は猫である名前はまだ\r\n");
    }
    state.SetLabel(state.range(1) != 0 ? "lines of 42" : "one paragraph");
    std::map<std::string, double> counters;
    for (auto _ : state) {
        ExactTextEdit pane;
        pane.resize(569, 201);
        pane.WrapAtWidth();
        pane.show();
        QApplication::processEvents();
        pane.StoreText(text);
        pane.repaint();
        QsciScintilla& view = ScintillaOf(pane);
        const auto untilPlanned = [&](const std::string& name) {
            QElapsedTimer timer;
            timer.start();
            double longest = 0;
            while (RowsPending(pane)) {
                QElapsedTimer step;
                step.start();
                QApplication::processEvents();
                longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
            }
            counters[name + "_full"] += double(timer.nsecsElapsed()) / 1e6;
            counters[name + "_longest_slice"] += longest;
            if (state.range(1) == 0)
                counters[name + "_short_rows"] += double(ShortRows(pane));
        };
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &press);
        pane.repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        counters["delete"] += double(timer.nsecsElapsed()) / 1e6;
        untilPlanned("delete");
        timer.restart();
        view.SendScintilla(QsciScintillaBase::SCI_ZOOMIN);
        pane.repaint();
        counters["zoom"] += double(timer.nsecsElapsed()) / 1e6;
        untilPlanned("zoom");
    }
    for (const auto& [name, total] : counters)
        state.counters[name] = total / double(state.iterations());
}
BENCHMARK(BM_ReplanLongParagraph)
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({100, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
