// Opening and saving 100 MB text files: time and peak memory of Trindle's loader and saver,
// against `cat FILE > /dev/null` and a plain QFile::readAll plus decode of the same file.
//
// Every benchmark reports its time relative to an anchor measured earlier in the same run
// (counter "x_cat" or "x_readall"), and its peak resident memory above the memory held when it
// began, as a multiple of the file's size ("peak_x_file"). The peak is taken from the kernel's
// high-water mark, reset before each iteration (/proc/self/clear_refs).
#include "encoding/iconv_code_page_converter.h"
#include "encoding/icu_code_page_converter.h"
#include "files/text_file_loader.h"
#include "files/text_file_saver.h"
#include "pane/exact_text_edit.h"
#include "resident_memory.h"
#include "widget_bench_main.h"

#include <QApplication>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unistd.h>

using trindle::files::TextFileLoader;
using trindle::files::TextFileSaver;
using trindle::platform::CodePageConverter;
using trindle::platform::IconvCodePageConverter;
using trindle::platform::IcuCodePageConverter;
using namespace Qt::Literals::StringLiterals;

namespace {

using trindle::bench::PeakSince;
using trindle::bench::StartPeak;
using trindle::bench::StatusBytes;

constexpr qsizetype FileBytes = 100 * 1000 * 1000;

// A mostly Japanese text of about `bytes` bytes in the code page: lines of kanji and kana, with a
// little ASCII, ended by CR LF. Seeded, so every run measures the same file.
QString JapaneseText(const CodePageConverter& codePage, qsizetype bytes) {
    std::mt19937 random(20261222);
    // Common kanji and kana, all in JIS X 0208.
    const QString pool =
        QStringLiteral("日本語文章作成変換処理時間記憶容量速度測定試験結果報告書類整理"
                       "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよ"
                       "らりるれろわをんアイウエオカキクケコサシスセソタチツテトナニヌネノ");
    const auto poolSize = static_cast<unsigned long long>(pool.size());
    QString line;
    QString text;
    text.reserve(bytes);
    qsizetype encoded = 0;
    while (encoded < bytes) {
        line.clear();
        const int length = 20 + int(random() % 40);
        for (int i = 0; i < length; ++i)
            line += random() % 16 == 0 ? QChar(char16_t(u'A' + random() % 26))
                                       : pool[static_cast<qsizetype>(random() % poolSize)];
        line += u"\r\n";
        encoded += codePage.FromText(line).size();
        text += line;
    }
    return text;
}

// A converter named "icu:NAME" (ICU's table of that name) or "iconv:NAME" (the C library's, which
// is what the system code page uses for every code set but UTF-8).
std::unique_ptr<CodePageConverter> MakeConverter(const QByteArray& which) {
    const QByteArray name = which.mid(which.indexOf(':') + 1);
    if (which.startsWith("iconv:"))
        return std::make_unique<IconvCodePageConverter>(name);
    return std::make_unique<IcuCodePageConverter>(name);
}

struct Sample {
    QString path;
    QString text;
    qsizetype size = 0;
};

// The two files, made once per run.
class Samples {
public:
    static Samples& Get() {
        static Samples samples;
        return samples;
    }
    const Sample& For(const QByteArray& codePage) {
        auto it = samples_.find(codePage);
        if (it != samples_.end())
            return it->second;
        const auto converter = MakeConverter(codePage);
        Sample sample;
        sample.text = JapaneseText(*converter, FileBytes);
        sample.path = dir_.filePath(QString::fromLatin1(codePage).replace(u':', u'-') + u".txt"_s);
        const QByteArray bytes = converter->FromText(sample.text);
        QFile file(sample.path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
        sample.size = bytes.size();
        return samples_.emplace(codePage, std::move(sample)).first->second;
    }
    QString Scratch(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

private:
    QTemporaryDir dir_;
    std::map<QByteArray, Sample> samples_;
};

// Anchor times of this run, seconds per iteration, by name.
std::map<std::string, double>& Anchors() {
    static std::map<std::string, double> anchors;
    return anchors;
}

void Report(benchmark::State& state, double seconds, qint64 peak, qsizetype fileSize,
            const std::string& anchor, const char* anchorCounter) {
    const double perIteration = seconds / double(state.iterations());
    if (auto it = Anchors().find(anchor); it != Anchors().end())
        state.counters[anchorCounter] = perIteration / it->second;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["peak_x_file"] = double(peak) / double(fileSize);
    state.counters["file_MB"] = double(fileSize) / 1e6;
}

// Runs `body` once per iteration, timing it and recording the largest peak above its start.
template <typename Body> std::pair<double, qint64> Measure(benchmark::State& state, Body body) {
    double seconds = 0;
    qint64 peak = 0;
    for (auto _ : state) {
        const qint64 start = StartPeak();
        const auto begin = std::chrono::steady_clock::now();
        body();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        peak = std::max(peak, PeakSince(start));
    }
    return {seconds, peak};
}

void Cat(benchmark::State& state, const QByteArray& codePage) {
    const Sample& sample = Samples::Get().For(codePage);
    const std::string command = "cat '" + sample.path.toStdString() + "' > /dev/null";
    auto [seconds, peak] = Measure(state, [&] {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cat failed");
    });
    Anchors()["cat " + codePage.toStdString()] = seconds / double(state.iterations());
    Report(state, seconds, peak, sample.size, {}, "");
}

void ReadAllAndDecode(benchmark::State& state, const QByteArray& codePage) {
    const Sample& sample = Samples::Get().For(codePage);
    const auto converter = MakeConverter(codePage);
    auto [seconds, peak] = Measure(state, [&] {
        QFile file(sample.path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open");
        QString text = converter->ToText(file.readAll());
        benchmark::DoNotOptimize(text.size());
    });
    Anchors()["readall " + codePage.toStdString()] = seconds / double(state.iterations());
    Report(state, seconds, peak, sample.size, "cat " + codePage.toStdString(), "x_cat");
}

void Load(benchmark::State& state, const QByteArray& codePage) {
    const Sample& sample = Samples::Get().For(codePage);
    const auto converter = MakeConverter(codePage);
    const TextFileLoader loader(*converter, [] {});
    auto [seconds, peak] = Measure(state, [&] {
        std::optional<QString> text = loader.Load(sample.path);
        if (!text || text->size() != sample.text.size())
            state.SkipWithError("load failed");
    });
    Report(state, seconds, peak, sample.size, "cat " + codePage.toStdString(), "x_cat");
    if (auto it = Anchors().find("readall " + codePage.toStdString()); it != Anchors().end())
        state.counters["x_readall"] = seconds / double(state.iterations()) / it->second;
}

// The whole open: the file loaded and stored into a pane, as the open command does (a well-formed
// UTF-8 file from its bytes). A fresh pane for each, made before the measurement starts, stands for
// the idle program's. "x_store" compares it with the pane's store of the same text alone, measured
// in the same iterations into another fresh pane, the two in turns first; a store before the loop
// takes the process's first large blocks, whose huge pages the kernel may first have to gather.
void LoadIntoPane(benchmark::State& state, const QByteArray& codePage) {
    const Sample& sample = Samples::Get().For(codePage);
    const auto converter = MakeConverter(codePage);
    const TextFileLoader loader(*converter, [] {});
    trindle::platform::ExactTextEdit().StoreText(sample.text);
    double seconds = 0;
    double storeSeconds = 0;
    qint64 peak = 0;
    const auto open = [&] {
        auto pane = std::make_unique<trindle::platform::ExactTextEdit>();
        const qint64 start = StartPeak();
        const auto begin = std::chrono::steady_clock::now();
        {
            std::optional<TextFileLoader::Loaded> loaded = loader.LoadForPane(sample.path);
            if (!loaded)
                state.SkipWithError("load failed");
            else if (loaded->utf8)
                pane->StoreUtf8(*loaded->utf8);
            else
                pane->StoreText(loaded->text);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        peak = std::max(peak, PeakSince(start));
        if (pane->TextLength() != sample.text.size())
            state.SkipWithError("stored text differs");
    };
    const auto store = [&] {
        auto pane = std::make_unique<trindle::platform::ExactTextEdit>();
        const auto begin = std::chrono::steady_clock::now();
        pane->StoreText(sample.text);
        storeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    bool openFirst = true;
    for (auto _ : state) {
        if (openFirst) {
            open();
            store();
        } else {
            store();
            open();
        }
        openFirst = !openFirst;
    }
    Report(state, seconds, peak, sample.size, "cat " + codePage.toStdString(), "x_cat");
    if (auto it = Anchors().find("readall " + codePage.toStdString()); it != Anchors().end())
        state.counters["x_readall"] = seconds / double(state.iterations()) / it->second;
    // The time column holds both; these are each alone.
    state.counters["open_ms"] = 1000 * seconds / double(state.iterations());
    state.counters["store_ms"] = 1000 * storeSeconds / double(state.iterations());
    state.counters["x_store"] = seconds / storeSeconds;
}

void CatCopy(benchmark::State& state, const QByteArray& codePage) {
    const Sample& sample = Samples::Get().For(codePage);
    const std::string command = "cat '" + sample.path.toStdString() + "' > '" +
                                Samples::Get().Scratch("copy.txt").toStdString() + "'";
    auto [seconds, peak] = Measure(state, [&] {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cat failed");
    });
    Anchors()["cat copy " + codePage.toStdString()] = seconds / double(state.iterations());
    Report(state, seconds, peak, sample.size, {}, "");
}

void Save(benchmark::State& state, const QByteArray& codePage) {
    const Sample& sample = Samples::Get().For(codePage);
    const auto converter = MakeConverter(codePage);
    const QString target = Samples::Get().Scratch("saved.txt");
    auto [seconds, peak] = Measure(state, [&] {
        TextFileSaver saver(*converter);
        saver.Open(target);
        saver.WriteAndCommit(sample.text);
    });
    if (QFile(target).size() != sample.size)
        state.SkipWithError("saved size differs");
    Report(state, seconds, peak, sample.size, "cat copy " + codePage.toStdString(), "x_cat");
}

// Saving over a file that has a second name, which is rewritten in place: the text is encoded
// once to measure it, the space reserved, and encoded again as it is written.
void SaveInPlace(benchmark::State& state, const QByteArray& codePage) {
    const Sample& sample = Samples::Get().For(codePage);
    const auto converter = MakeConverter(codePage);
    const QString target = Samples::Get().Scratch("linked.txt");
    const QString other = Samples::Get().Scratch("linked-too.txt");
    QFile::remove(target);
    QFile::remove(other);
    if (!QFile::copy(sample.path, target) ||
        ::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData()) != 0) {
        state.SkipWithError("cannot make the linked file");
    }
    auto [seconds, peak] = Measure(state, [&] {
        TextFileSaver saver(*converter);
        saver.Open(target);
        if (saver.SaveMethod() != trindle::files::SafeFileWriter::Method::InPlace)
            state.SkipWithError("not saved in place");
        saver.WriteAndCommit(sample.text);
    });
    if (QFile(other).size() != sample.size)
        state.SkipWithError("saved size differs");
    Report(state, seconds, peak, sample.size, "cat copy " + codePage.toStdString(), "x_cat");
}

} // namespace

// Anchors first: each run measures them before what is compared with them. "icu:windows-31j" is
// ICU's Windows table; the system code page of a Shift_JIS locale is the C library's CP932, that of
// an EUC-JP locale its EUC-JP, both through iconv.
#define TRINDLE_OPEN_BENCHMARKS(label, which)                                                                \
    BENCHMARK_CAPTURE(Cat, label, QByteArray(which))->Unit(benchmark::kMillisecond)->Iterations(5);          \
    BENCHMARK_CAPTURE(ReadAllAndDecode, label, QByteArray(which))                                            \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(3);                                                                                     \
    BENCHMARK_CAPTURE(Load, label, QByteArray(which))->Unit(benchmark::kMillisecond)->Iterations(3);         \
    BENCHMARK_CAPTURE(LoadIntoPane, label, QByteArray(which))->Unit(benchmark::kMillisecond)->Iterations(4)
#define TRINDLE_SAVE_BENCHMARKS(label, which)                                                                \
    BENCHMARK_CAPTURE(CatCopy, label, QByteArray(which))->Unit(benchmark::kMillisecond)->Iterations(3);      \
    BENCHMARK_CAPTURE(Save, label, QByteArray(which))->Unit(benchmark::kMillisecond)->Iterations(3);         \
    BENCHMARK_CAPTURE(SaveInPlace, label, QByteArray(which))->Unit(benchmark::kMillisecond)->Iterations(3)

TRINDLE_OPEN_BENCHMARKS(shift_jis_icu, "icu:windows-31j");
TRINDLE_OPEN_BENCHMARKS(shift_jis_iconv, "iconv:SHIFT_JIS");
TRINDLE_OPEN_BENCHMARKS(windows_31j_iconv, "iconv:CP932");
TRINDLE_OPEN_BENCHMARKS(euc_jp_iconv, "iconv:EUC-JP");
TRINDLE_OPEN_BENCHMARKS(utf_8, "icu:UTF-8");
TRINDLE_SAVE_BENCHMARKS(shift_jis_icu, "icu:windows-31j");
TRINDLE_SAVE_BENCHMARKS(shift_jis_iconv, "iconv:SHIFT_JIS");
TRINDLE_SAVE_BENCHMARKS(windows_31j_iconv, "iconv:CP932");
TRINDLE_SAVE_BENCHMARKS(euc_jp_iconv, "iconv:EUC-JP");
TRINDLE_SAVE_BENCHMARKS(utf_8, "icu:UTF-8");

int main(int argc, char** argv) { return trindle::bench::RunWidgetBenchmarks(argc, argv); }
