// Replace-all on several cores: the text cut into pieces, against the single left-to-right pass.
// Short texts cut into many pieces put every cut at every place an occurrence can lie: inside one,
// at its ends, inside a surrogate pair, and occurrences that overlap one another across a cut.
#include "engine/replace_all.h"
#include "engine/text_engine.h"
#include "engine/unit_searcher.h"

#include <QTest>

#include <random>

using namespace trindle::engine;

namespace {

QString SinglePass(const QString& text, const QString& find, CompareMode mode, const QString& replacement) {
    detail::UnitSearcher searcher(find, mode);
    return detail::ReplaceAll(text, searcher, replacement);
}

} // namespace

class TestReplacePieces : public QObject {
    Q_OBJECT
private slots:
    void everyCutInShortTexts_data();
    void everyCutInShortTexts();
    void largeTextThroughReplaceEvery();
};

void TestReplacePieces::everyCutInShortTexts_data() {
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("ignoreCase");
    // Finds that overlap themselves ("aa", "aba") let an occurrence that runs across a cut hide one
    // that the next piece found on its own.
    QTest::newRow("overlapping pair, shorter") << u"ab"_qs << u"aa"_qs << u"b"_qs << false;
    QTest::newRow("overlapping triple, longer") << u"ab"_qs << u"aba"_qs << u"xyzw"_qs << false;
    QTest::newRow("periodic, removed") << u"ab"_qs << u"abab"_qs << u""_qs << false;
    QTest::newRow("no overlap, same length") << u"abc"_qs << u"abc"_qs << u"xyz"_qs << false;
    QTest::newRow("one unit") << u"ab"_qs << u"a"_qs << u"ccc"_qs << false;
    QTest::newRow("longer than a piece") << u"aaaab"_qs << u"aaaaaaaaaaaa"_qs << u"-"_qs << false;
    QTest::newRow("ignore case, overlapping") << u"aA"_qs << u"aa"_qs << u"b"_qs << true;
    // U+10400 folds to U+10428: pairs folded across a cut between their two units.
    QTest::newRow("ignore case, surrogate pairs")
        << u"\U00010400\U00010428x"_qs << u"\U00010428\U00010428"_qs << u"y"_qs << true;
    QTest::newRow("exact, lone surrogates") << u"\xD801\xDC00x"_qs << u"\xDC00\xD801"_qs << u"-"_qs << false;
}

void TestReplacePieces::everyCutInShortTexts() {
    QFETCH(QString, alphabet);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(bool, ignoreCase);
    const CompareMode mode = ignoreCase ? CompareMode::IgnoreCase : CompareMode::Exact;
    std::mt19937 random(12345);
    for (int round = 0; round < 400; ++round) {
        const int size = std::uniform_int_distribution<int>(0, 80)(random);
        QString text;
        for (int i = 0; i < size; ++i)
            text += alphabet[std::uniform_int_distribution<int>(0, int(alphabet.size()) - 1)(random)];
        const QString expected = SinglePass(text, find, mode, replacement);
        for (int pieces = 2; pieces <= 8; ++pieces) {
            const QString result = detail::ReplaceAllInPieces(text, find, mode, replacement, pieces);
            if (result != expected)
                QFAIL(qPrintable(u"%1 pieces of \"%2\": \"%3\", expected \"%4\""_qs.arg(pieces).arg(
                    text, result, expected)));
        }
    }
}

// Large enough to be cut into pieces on a machine of several cores.
void TestReplacePieces::largeTextThroughReplaceEvery() {
    const QString line = u"The quick brown fox 日本語のテキストです abc jumps over abcabc\r\n"_qs;
    const QString text = line.repeated(9'000'000 / int(line.size()));
    for (const QString& replacement : {u"xyzw"_qs, u""_qs, u"ab"_qs}) {
        const QString result = ReplaceEvery(text, u"abc"_qs, replacement, CompareMode::Exact);
        QCOMPARE(result.size(), text.size() + text.count(u"abc"_qs) * (replacement.size() - 3));
        QVERIFY(result == SinglePass(text, u"abc"_qs, CompareMode::Exact, replacement));
    }
    QCOMPARE(ReplaceEvery(text, u"zzz"_qs, u"y"_qs, CompareMode::Exact), text);
}

QTEST_APPLESS_MAIN(TestReplacePieces)
#include "test_replace_pieces.moc"
