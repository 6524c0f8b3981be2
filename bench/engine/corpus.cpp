/*
 * Builds the benchmark texts by drawing words, separators and line ends from a seeded generator
 * until the size is reached. Each accessor builds its text on the first call and keeps it until
 * the process ends, so that call is slow and later ones return the same string.
 */
#include "corpus.h"

#include <QStringList>

#include <random>

namespace trindle::bench {
namespace {

constexpr qsizetype corpusUnits = 50'000'000; // 100 MB

const QStringList japaneseWords = {
    u"日本語"_qs, u"テキスト"_qs, u"を"_qs,       u"整形"_qs, u"します"_qs,   u"。"_qs,         u"、"_qs,
    u"改行"_qs,   u"コード"_qs,   u"全角"_qs,     u"半角"_qs, u"スペース"_qs, u"の"_qs,         u"文字"_qs,
    u"検索"_qs,   u"置換"_qs,     u"ファイル"_qs, u"東京"_qs, u"今日は"_qs,   u"ありがとう"_qs, u"「"_qs,
    u"」"_qs,     u"ｶﾀｶﾅ"_qs,     u"が"_qs,       u"は"_qs,   u"１２３"_qs,   u"ＡＢＣ"_qs,
};
const QStringList asciiWords = {
    u"the"_qs, u"quick"_qs, u"brown"_qs, u"fox"_qs,     u"jumps"_qs, u"over"_qs,  u"lazy"_qs,
    u"dog"_qs, u"text"_qs,  u"line"_qs,  u"Trindle"_qs, u"copy"_qs,  u"paste"_qs, u"2024-01-01"_qs,
    u"a"_qs,   u"of"_qs,    u"and"_qs,   u"Error:"_qs,  u"value"_qs, u"=42"_qs,   u"http://example.com/"_qs,
};
const QStringList emoji = {u"😀"_qs, u"👍"_qs, u"❤\uFE0F"_qs, u"👨\u200D👩\u200D👧"_qs, u"🎉"_qs};

QString Build(bool decomposedKana) {
    // Every draw advances this one generator, so adding, dropping or reordering a draw changes all
    // the text after it.
    std::mt19937 random(20240601);
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    QString text;
    // The size is checked only between lines, so the last line runs past corpusUnits; the 256
    // leaves room for that, and a longer overrun just makes the string grow.
    text.reserve(corpusUnits + 256);
    while (text.size() < corpusUnits) {
        if (below(8) == 0)
            text += u'\t';
        const bool japanese = below(3) != 0;
        const int words = 3 + below(20);
        for (int w = 0; w < words; ++w) {
            // The flag is tested first, so the plain corpus spends no draw here.
            if (decomposedKana && below(20) == 0) {
                // が as text from macOS has it: か followed by the combining voiced sound mark.
                text += u"\u304B\u3099"_qs;
                if (!japanese)
                    text += u' ';
                continue;
            }
            if (japanese) {
                text += japaneseWords[below(int(japaneseWords.size()))];
                if (below(12) == 0)
                    text += u'\u3000';
                if (below(10) == 0)
                    text += asciiWords[below(int(asciiWords.size()))];
            } else {
                text += asciiWords[below(int(asciiWords.size()))];
                text += below(30) == 0 ? u'\t' : u' ';
            }
            if (below(150) == 0)
                text += emoji[below(int(emoji.size()))];
            if (below(20000) == 0)
                text += u'\b';
        }
        // Of 200 values, 0 gives a lone LF, 1 a lone CR and the other 198 CR LF.
        const int end = below(200);
        text += end == 0 ? u"\n"_qs : end == 1 ? u"\r"_qs : u"\r\n"_qs;
    }
    return text;
}

} // namespace

const QString& Corpus() {
    static const QString corpus = Build(false);
    return corpus;
}

const QString& DecomposedKanaCorpus() {
    static const QString corpus = Build(true);
    return corpus;
}

} // namespace trindle::bench
