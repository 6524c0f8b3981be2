// Benchmarks of the text engine. Every figure is a ratio to anchors measured in the same run on the
// same input, both after every run of the operation:
// - "memcpy": copying the input into a buffer already touched, the cost of moving its bytes once;
// - "copy": a deep copy of the input into a new QString, which also pays for the fresh memory of a
//   new 100 MB string (page faults), as every operation that returns a new string must.
// "ratio" is to the anchor the "target" is set against ("memcpy" for the operations that only read,
// "copy" for the others); "ratio_memcpy" and "ratio_copy" are to each anchor, and "target_memcpy",
// where there is one, is the bound to the memcpy.
// TRINDLE_SCALAR_KERNELS=1 measures the portable kernels instead of the vector ones.
#include "corpus.h"
#include "engine/removal_utf8.h"
#include "engine/text_engine.h"
#include "engine/unit_kernels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <vector>

using namespace trindle::engine;
using trindle::bench::Corpus;
using trindle::bench::DecomposedKanaCorpus;

namespace {

enum class Anchor { Memcpy, Copy };

void MemcpyAnchor(const QString& text, std::vector<char16_t>& buffer) {
    std::memcpy(buffer.data(), text.constData(), std::size_t(text.size()) * sizeof(char16_t));
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
}

void CopyAnchor(const QString& text) {
    QString copy(text.constData(), text.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
}

std::vector<char16_t>& TouchedBuffer(qsizetype size) {
    static std::vector<char16_t> buffer;
    if (qsizetype(buffer.size()) < size)
        buffer.assign(std::size_t(size), u'x');
    return buffer;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the operation, and after each run both anchors on the same input (outside the timing that
// the library reports), so that all three see the same state of the machine; ratios are of medians.
template <class Op>
void Measure(benchmark::State& state, const QString& text, Anchor anchor, double target, Op op,
             double targetMemcpy = 0) {
    std::vector<char16_t>& buffer = TouchedBuffer(text.size());
    std::vector<double> opTimes, memcpyTimes, copyTimes;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        op();
        opTimes.push_back(Seconds(start));
        state.PauseTiming();
        const auto memcpyStart = std::chrono::steady_clock::now();
        MemcpyAnchor(text, buffer);
        memcpyTimes.push_back(Seconds(memcpyStart));
        const auto copyStart = std::chrono::steady_clock::now();
        CopyAnchor(text);
        copyTimes.push_back(Seconds(copyStart));
        state.ResumeTiming();
    }
    const double opMedian = Median(opTimes);
    state.counters["ratio_memcpy"] = opMedian / Median(memcpyTimes);
    state.counters["ratio_copy"] = opMedian / Median(copyTimes);
    state.counters["ratio"] =
        anchor == Anchor::Memcpy ? state.counters["ratio_memcpy"] : state.counters["ratio_copy"];
    state.counters["target"] = target;
    if (targetMemcpy > 0)
        state.counters["target_memcpy"] = targetMemcpy;
    state.counters["memcpy_ms"] = Median(memcpyTimes) * 1e3;
    state.counters["copy_ms"] = Median(copyTimes) * 1e3;
    state.SetLabel(anchor == Anchor::Memcpy ? "x memcpy" : "x copy");
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(char16_t)));
}

template <class T> void Keep(T&& value) { benchmark::DoNotOptimize(value); }

// --- anchors, shown for reference (their ratio is 1 by definition, up to noise) ---

void Anchor_Memcpy(benchmark::State& state) {
    const QString& text = Corpus();
    std::vector<char16_t>& buffer = TouchedBuffer(text.size());
    Measure(state, text, Anchor::Memcpy, 1, [&] { MemcpyAnchor(text, buffer); });
}

void Anchor_Copy(benchmark::State& state) {
    const QString& text = Corpus();
    Measure(state, text, Anchor::Copy, 1, [&] { CopyAnchor(text); });
}

// --- the six clean-up recipes, evaluated whole (pre-test, question answered Yes, removal) ---

void Recipe(benchmark::State& state, CleanupCommand command) {
    const QString& text = Corpus();
    const RemovalRecipe& recipe = RecipeFor(command);
    Measure(
        state, text, Anchor::Copy, 1.3,
        [&] { Keep(EvaluateRecipe(recipe, text, [](QStringView) { return true; })); }, 3);
}

// The same recipes on the corpus's UTF-8, with display breaks (skips) before a character about every
// `every` bytes (0: none), against a memcpy of those bytes into a buffer already touched.
struct SkippedUtf8 {
    QByteArray bytes;
    std::vector<std::int64_t> skips;
};

const SkippedUtf8& CorpusUtf8(int every) {
    static std::map<int, SkippedUtf8> made;
    SkippedUtf8& out = made[every];
    if (!out.bytes.isEmpty())
        return out;
    const QByteArray utf8 = Corpus().toUtf8();
    out.bytes.reserve(utf8.size() + (every > 0 ? utf8.size() / every + 1 : 0));
    qsizetype since = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const bool start = (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
        if (every > 0 && start && since >= every && i > 0 && utf8[i - 1] != '\r') {
            out.skips.push_back(out.bytes.size());
            out.bytes += '\n';
            since = 0;
        }
        out.bytes += utf8[i];
        ++since;
    }
    return out;
}

void RecipeUtf8(benchmark::State& state, CleanupCommand command, int every) {
    const SkippedUtf8& text = CorpusUtf8(every);
    const Utf8Text view{text.bytes.constData(), text.bytes.size(), text.skips};
    const RemovalRecipe& recipe = RecipeFor(command);
    std::vector<char> buffer(std::size_t(text.bytes.size()), 'x');
    std::vector<double> opTimes, memcpyTimes;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Keep(EvaluateRecipeUtf8(recipe, view, [](QStringView) { return true; }));
        opTimes.push_back(Seconds(start));
        state.PauseTiming();
        const auto memcpyStart = std::chrono::steady_clock::now();
        std::memcpy(buffer.data(), text.bytes.constData(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        memcpyTimes.push_back(Seconds(memcpyStart));
        state.ResumeTiming();
    }
    state.counters["ratio_memcpy"] = Median(opTimes) / Median(memcpyTimes);
    state.counters["memcpy_ms"] = Median(memcpyTimes) * 1e3;
    state.counters["skips"] = double(text.skips.size());
    state.SetLabel("x memcpy of the UTF-8");
}

// A target the corpus does not hold (as remove CR on a text without CR): the result is a copy.
void RemoveNothing(benchmark::State& state) {
    const QString& text = Corpus();
    const QString absent = u"\u0001"_qs;
    const QStringView targets[] = {absent};
    Measure(
        state, text, Anchor::Copy, 1.3, [&] { Keep(RemoveChars(text, targets)); }, 3);
}

void CountCharsBench(benchmark::State& state) {
    const QString& text = Corpus();
    Measure(state, text, Anchor::Memcpy, 2, [&] { Keep(CountChars(text)); });
}

void Find(benchmark::State& state, QString find, CompareMode mode) {
    const QString& text = Corpus();
    Measure(state, text, Anchor::Memcpy, mode == CompareMode::Exact ? 3 : 6,
            [&] { Keep(FindFrom(text, find, 1, mode)); });
}

void Replace(benchmark::State& state, QString find, QString replacement, CompareMode mode) {
    const QString& text = Corpus();
    Measure(state, text, Anchor::Copy, mode == CompareMode::Exact ? 1.5 : 2.5,
            [&] { Keep(ReplaceEvery(text, find, replacement, mode)); });
}

// The bound to the memcpy is for the benchmark's own corpus; the one with decomposed kana has the
// bound to the copy alone.
void Reverse(benchmark::State& state, const QString& text, double targetMemcpy) {
    Measure(
        state, text, Anchor::Copy, 2.5, [&] { Keep(ReverseText(text)); }, targetMemcpy);
}

// --- adversarial: ten million 'a' against 59,999 'a' and a 'b', and against its mirror ---

const QString& AllA() {
    static const QString text(10'000'000, u'a');
    return text;
}

QString AdversarialFind(bool bFirst) {
    return bFirst ? u"b"_qs + QString(59999, u'a') : QString(59999, u'a') + u"b"_qs;
}

void AdversarialFind(benchmark::State& state, bool bFirst, CompareMode mode) {
    const QString find = AdversarialFind(bFirst);
    Measure(state, AllA(), Anchor::Memcpy, mode == CompareMode::Exact ? 10 : 20,
            [&] { Keep(FindFrom(AllA(), find, 1, mode)); });
}

void AdversarialReplace(benchmark::State& state, bool bFirst, CompareMode mode) {
    const QString find = AdversarialFind(bFirst);
    Measure(state, AllA(), Anchor::Copy, 3, [&] { Keep(ReplaceEvery(AllA(), find, u"x"_qs, mode)); });
}

constexpr auto E = CompareMode::Exact;
constexpr auto I = CompareMode::IgnoreCase;

void RegisterAll() {
    auto add = [](const char* name, auto&& fn) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    add("Anchor/memcpy", Anchor_Memcpy);
    add("Anchor/copy", Anchor_Copy);
    add("Recipe/RemoveSpaces", [](benchmark::State& s) { Recipe(s, CleanupCommand::RemoveSpaces); });
    add("Recipe/RemoveCrLf", [](benchmark::State& s) { Recipe(s, CleanupCommand::RemoveCrLf); });
    add("Recipe/RemoveCr", [](benchmark::State& s) { Recipe(s, CleanupCommand::RemoveCr); });
    add("Recipe/RemoveLf", [](benchmark::State& s) { Recipe(s, CleanupCommand::RemoveLf); });
    add("Recipe/RemoveBackspaces", [](benchmark::State& s) { Recipe(s, CleanupCommand::RemoveBackspaces); });
    add("Recipe/RemoveTabs", [](benchmark::State& s) { Recipe(s, CleanupCommand::RemoveTabs); });
    add("RemoveChars/nothing-to-remove", RemoveNothing);
    for (int every : {0, 150}) {
        const std::string breaks = every == 0 ? "/no-breaks" : "/breaks-every-150";
        const std::pair<const char*, CleanupCommand> commands[] = {
            {"RemoveSpaces", CleanupCommand::RemoveSpaces},
            {"RemoveCrLf", CleanupCommand::RemoveCrLf},
            {"RemoveCr", CleanupCommand::RemoveCr},
            {"RemoveLf", CleanupCommand::RemoveLf},
            {"RemoveBackspaces", CleanupCommand::RemoveBackspaces},
            {"RemoveTabs", CleanupCommand::RemoveTabs}};
        for (const auto& [name, command] : commands) {
            const std::string full = std::string("RecipeUtf8/") + name + breaks;
            add(full.c_str(), [command, every](benchmark::State& s) { RecipeUtf8(s, command, every); });
        }
    }
    add("CountChars", CountCharsBench);
    add("FindFrom/exact/ascii", [](benchmark::State& s) { Find(s, u"needle"_qs, E); });
    add("FindFrom/exact/japanese", [](benchmark::State& s) { Find(s, u"見つからない"_qs, E); });
    add("FindFrom/ignorecase/ascii", [](benchmark::State& s) { Find(s, u"NEEDLE"_qs, I); });
    add("FindFrom/ignorecase/japanese", [](benchmark::State& s) { Find(s, u"見つからない"_qs, I); });
    add("ReplaceEvery/exact/shorter", [](benchmark::State& s) { Replace(s, u"text"_qs, u""_qs, E); });
    add("ReplaceEvery/exact/same", [](benchmark::State& s) { Replace(s, u"text"_qs, u"TEXT"_qs, E); });
    add("ReplaceEvery/exact/longer",
        [](benchmark::State& s) { Replace(s, u"text"_qs, u"longer text"_qs, E); });
    add("ReplaceEvery/exact/japanese-longer",
        [](benchmark::State& s) { Replace(s, u"改行"_qs, u"かいぎょう"_qs, E); });
    add("ReplaceEvery/ignorecase/shorter", [](benchmark::State& s) { Replace(s, u"TEXT"_qs, u""_qs, I); });
    add("ReplaceEvery/ignorecase/same", [](benchmark::State& s) { Replace(s, u"TEXT"_qs, u"word"_qs, I); });
    add("ReplaceEvery/ignorecase/longer",
        [](benchmark::State& s) { Replace(s, u"TEXT"_qs, u"longer text"_qs, I); });
    add("ReverseText", [](benchmark::State& s) { Reverse(s, Corpus(), 5); });
    add("ReverseText/decomposed-kana", [](benchmark::State& s) { Reverse(s, DecomposedKanaCorpus(), 0); });
    add("Adversarial/FindFrom/exact/b-last", [](benchmark::State& s) { AdversarialFind(s, false, E); });
    add("Adversarial/FindFrom/exact/b-first", [](benchmark::State& s) { AdversarialFind(s, true, E); });
    add("Adversarial/FindFrom/ignorecase/b-last", [](benchmark::State& s) { AdversarialFind(s, false, I); });
    add("Adversarial/FindFrom/ignorecase/b-first", [](benchmark::State& s) { AdversarialFind(s, true, I); });
    add("Adversarial/ReplaceEvery/exact/b-last",
        [](benchmark::State& s) { AdversarialReplace(s, false, E); });
    add("Adversarial/ReplaceEvery/exact/b-first",
        [](benchmark::State& s) { AdversarialReplace(s, true, E); });
    add("Adversarial/ReplaceEvery/ignorecase/b-last",
        [](benchmark::State& s) { AdversarialReplace(s, false, I); });
    add("Adversarial/ReplaceEvery/ignorecase/b-first",
        [](benchmark::State& s) { AdversarialReplace(s, true, I); });
}

} // namespace

int main(int argc, char** argv) {
    const bool scalar = qgetenv("TRINDLE_SCALAR_KERNELS") == "1";
    trindle::engine::detail::UseScalarKernels(scalar);
    benchmark::AddCustomContext("kernels",
                                scalar || !trindle::engine::detail::Avx2Available() ? "portable" : "avx2");
    benchmark::AddCustomContext("corpus_units", std::to_string(Corpus().size()));
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
