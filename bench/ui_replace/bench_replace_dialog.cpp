// The search and replace dialog on a 50 M-unit upper pane: a replace from the main button to the lower
// pane's store, against storing the same result alone; one find-next click, against reading the pane's
// whole text once; the search lock's restore, against storing the locked text alone.
#include "app/app_state.h"
#include "engine/text_engine.h"
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"
#include "platform/fakes/fake_wait_cursor.h"
#include "ui/frmReplace.h"
#include "ui/replace_controller.h"
#include "ui/replace_host.h"
#include "ui/search_lock.h"
#include "widget_bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <memory>

using namespace trindle;

namespace {

constexpr qsizetype kTextUnits = 50'000'000;

// Lines of ASCII and Japanese, each holding the find text once.
const QString& BigText() {
    static const QString text = [] {
        const QString line = QStringLiteral("The quick brown fox 日本語のテキストです abc jumps over\r\n");
        QString t;
        t.reserve(kTextUnits + line.size());
        while (t.size() < kTextUnits)
            t += line;
        t.truncate(kTextUnits);
        return t;
    }();
    return text;
}

const QString kFind = QStringLiteral("abc");
const QString kReplacement = QStringLiteral("xyzw");

class NullMessages : public platform::MessageBoxes {
public:
    void Information(const QString&) override {}
    void Warning(const QString&) override {}
    platform::Answer Question(const QString&) override { return platform::Answer::Cancel; }
};

class BenchHost : public ui::ReplaceHost {
public:
    app::AppState state;
    platform::ExactTextEdit upper;
    platform::ExactTextEdit lower;
    NullMessages messages;
    platform::FakeWaitCursor cursor;
    ui::SearchLock lock{state, upper};
    ui::ReplaceController controller{state, messages, *this};

    BenchHost() {
        QObject::connect(&upper, &platform::ExactTextEdit::changed, [this] { lock.Apply(); });
        upper.StoreText(BigText());
        ForgetUndo(upper);
    }
    ~BenchHost() override { controller.CloseDialog(); }

    platform::ExactTextEdit& UpperPane() override { return upper; }
    platform::ExactTextEdit& LowerPane() override { return lower; }
    void FocusUpperPane() override { upper.setFocus(); }
    void SetFileMenuEnabled(bool) override {}
    bool MainWindowIsNormal() const override { return true; }
    platform::WaitCursor& WorkCursor() override { return cursor; }

    void Click() { controller.Dialog()->findChild<QPushButton*>(QStringLiteral("Command1"))->click(); }
    platform::ExactTextEdit& Box(const char* name) {
        return *controller.Dialog()->findChild<platform::ExactTextEdit*>(QString::fromLatin1(name));
    }

    // Each store keeps the text it replaced for undo; the benchmarks store again and again.
    static void ForgetUndo(platform::ExactTextEdit& pane) {
        ScintillaOf(pane).SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    }
};

BenchHost& Host() {
    static auto* host = new BenchHost;
    return *host;
}

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void BM_StoreReplaceResultAlone(benchmark::State& s) {
    BenchHost& h = Host();
    const QString result = engine::ReplaceEvery(BigText(), kFind, kReplacement, engine::CompareMode::Exact);
    h.lower.StoreText(result);
    for (auto _ : s) {
        h.lower.StoreText(result);
        s.PauseTiming();
        BenchHost::ForgetUndo(h.lower);
        s.ResumeTiming();
    }
    s.counters["units"] = double(result.size());
}

void BM_ReplaceMainButtonToLowerPane(benchmark::State& s) {
    BenchHost& h = Host();
    h.lower.StoreText(engine::ReplaceEvery(BigText(), kFind, kReplacement, engine::CompareMode::Exact));
    BenchHost::ForgetUndo(h.lower);
    for (auto _ : s) {
        s.PauseTiming();
        h.controller.OpenForReplace();
        h.Box("Text1").StoreText(kFind);
        h.Box("Text2").StoreText(kReplacement);
        s.ResumeTiming();
        h.Click(); // reads the upper pane, replaces, stores the lower pane, closes
        s.PauseTiming();
        FlushDeletes();
        BenchHost::ForgetUndo(h.lower);
        s.ResumeTiming();
    }
    if (h.lower.TextLength() != BigText().size() + BigText().count(kFind))
        s.SkipWithError("wrong result");
}

// The engine's share of the replace, for reading the figure above.
void BM_ReplaceEveryAlone(benchmark::State& s) {
    for (auto _ : s)
        benchmark::DoNotOptimize(
            engine::ReplaceEvery(BigText(), kFind, kReplacement, engine::CompareMode::Exact));
}

void BM_ReadUpperPane(benchmark::State& s) {
    BenchHost& h = Host();
    for (auto _ : s)
        benchmark::DoNotOptimize(h.upper.Text());
}

void BM_FindNextClick(benchmark::State& s) {
    BenchHost& h = Host();
    h.controller.OpenForSearch();
    h.Box("Text1").StoreText(kFind);
    h.Click(); // the first search arms the find next
    for (auto _ : s) {
        h.Click();
        if (!h.controller.Dialog() || !h.state.FindNextArmed) {
            s.SkipWithError("the search ended");
            break;
        }
    }
    s.counters["foundPos"] = h.state.FoundPos;
    h.controller.CloseDialog();
    FlushDeletes();
}

void BM_StoreLockedTextAlone(benchmark::State& s) {
    BenchHost& h = Host();
    for (auto _ : s) {
        h.upper.StoreText(BigText());
        s.PauseTiming();
        BenchHost::ForgetUndo(h.upper);
        s.ResumeTiming();
    }
}

// A typed character (the length differs) or an edit that keeps the length (the content is compared).
void BM_SearchLockRestore(benchmark::State& s) {
    const bool sameLength = s.range(0) != 0;
    BenchHost& h = Host();
    h.controller.OpenForSearch();
    for (auto _ : s) {
        s.PauseTiming();
        const QByteArray edit("X");
        if (sameLength) {
            ScintillaOf(h.upper).SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, 1000UL, 1001UL);
            ScintillaOf(h.upper).SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, 1UL, edit.constData());
        } else {
            ScintillaOf(h.upper).SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 1000UL, edit.constData());
        }
        s.ResumeTiming();
        emit h.upper.changed(); // as the pane reports a user's edit
        s.PauseTiming();
        BenchHost::ForgetUndo(h.upper);
        s.ResumeTiming();
    }
    if (h.upper.Text() != BigText())
        s.SkipWithError("not restored");
    h.controller.CloseDialog();
    FlushDeletes();
}

void PressKey(platform::ExactTextEdit& w, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&ScintillaOf(w), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&ScintillaOf(w), &release);
}

// A real key press in the middle of the upper pane, through the pane's key handling and its change
// report: /0 outside search mode (the anchor: the key's own cost), /1 in a search that is on (the
// lock takes the key back), /2 the first key of a search (the lock undoes one step and compares).
void BM_SearchLockKeystroke(benchmark::State& s) {
    const int mode = int(s.range(0));
    BenchHost& h = Host();
    if (mode == 1) {
        h.controller.OpenForSearch();
        h.upper.SetSelection(kTextUnits / 2, 0);
        PressKey(h.upper, Qt::Key_X, QStringLiteral("x")); // the search's first key
    }
    for (auto _ : s) {
        s.PauseTiming();
        if (mode == 2)
            h.controller.OpenForSearch();
        h.upper.SetSelection(kTextUnits / 2, 0);
        s.ResumeTiming();
        PressKey(h.upper, Qt::Key_X, QStringLiteral("x"));
        s.PauseTiming();
        if (mode == 0)
            PressKey(h.upper, Qt::Key_Backspace, QString());
        if (mode == 2) {
            h.controller.CloseDialog();
            FlushDeletes();
            // An edit between two searches, so that the next search starts without a mark.
            PressKey(h.upper, Qt::Key_X, QStringLiteral("x"));
            PressKey(h.upper, Qt::Key_Backspace, QString());
        }
        s.ResumeTiming();
    }
    if (h.upper.TextLength() != BigText().size() || h.upper.Text() != BigText())
        s.SkipWithError("not restored");
    h.controller.CloseDialog();
    FlushDeletes();
}

} // namespace

BENCHMARK(BM_StoreReplaceResultAlone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReplaceMainButtonToLowerPane)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReplaceEveryAlone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadUpperPane)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindNextClick)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StoreLockedTextAlone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchLockRestore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchLockKeystroke)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) { return trindle::bench::RunWidgetBenchmarks(argc, argv); }
