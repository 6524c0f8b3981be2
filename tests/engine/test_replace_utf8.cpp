// Replace on UTF-8 against ReplaceEvery in exact mode on the same text's UTF-16: the same bytes, the
// same change in units, the same answer to whether there is anything to replace; with the text cut
// into as many pieces as it has room for, so that cuts fall inside characters, inside occurrences
// and between occurrences that overlap one another; with both forms of the filter.
#include "engine/byte_searcher.h"
#include "engine/replace_utf8.h"
#include "engine/text_engine.h"
#include "engine/unit_kernels.h"

#include <QTest>

#include <random>
#include <string>

using namespace trindle::engine;

namespace {

std::string_view View(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

// Fails with the case's texts where the bytes' way and the UTF-16 way differ.
void Check(const QString& text, const QString& find, const QString& replacement, int pieces) {
    const QString expected = ReplaceEvery(text, find, replacement, CompareMode::Exact);
    const QByteArray utf8 = text.toUtf8();
    const std::optional<Utf8FindReplace> texts = Utf8FindReplace::Of(find, replacement);
    QVERIFY(texts);
    const Utf8Replacement result = detail::ReplaceUtf8InPieces(View(utf8), *texts, pieces);
    const QString where =
        u"%1 pieces, \"%2\" for \"%3\" in \"%4\""_qs.arg(pieces).arg(replacement, find, text);
    QVERIFY2(result.bytes == expected.toUtf8(),
             qPrintable(where + u": \""_qs + QString::fromUtf8(result.bytes)));
    QVERIFY2(result.addedUnits == expected.size() - text.size(), qPrintable(where));
    QVERIFY2(OccursInUtf8(View(utf8), *texts) == (FindFrom(text, find, 1, CompareMode::Exact) != 0),
             qPrintable(where));
}

struct ScalarKernels {
    explicit ScalarKernels(bool scalar) { detail::UseScalarKernels(scalar); }
    ~ScalarKernels() { detail::UseScalarKernels(false); }
};

} // namespace

class TestReplaceUtf8 : public QObject {
    Q_OBJECT
private slots:
    void sameAsUtf16_data();
    void sameAsUtf16();
    void everyCutInShortTexts_data();
    void everyCutInShortTexts();
    void failedChecksTurnToTheLinearSearch();
    void loneSurrogatesAndEmptyFindTakeTheUtf16Way();
    void largeTextThroughReplaceEveryUtf8();
};

void TestReplaceUtf8::sameAsUtf16_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    const QString crLf = u"行1\r\n行2\r\n\r\n\n\rend\r"_qs;
    QTest::newRow("ASCII, longer") << u"a text, the text; texts"_qs << u"text"_qs << u"テキスト"_qs;
    QTest::newRow("Japanese, same bytes")
        << u"日本語のテキスト、テキスト。"_qs << u"テキスト"_qs << u"てきすと"_qs;
    QTest::newRow("Japanese, shorter") << u"日本語のテキスト、テキスト。"_qs << u"テキスト"_qs << u"t"_qs;
    QTest::newRow("removed") << u"a-b--c---"_qs << u"-"_qs << u""_qs;
    QTest::newRow("emptied") << u"😀😀😀"_qs << u"😀"_qs << u""_qs;
    QTest::newRow("surrogate pairs found") << u"x😀y😁😀z𠮷"_qs << u"😀"_qs << u"𠮷𠮷"_qs;
    QTest::newRow("surrogate pair replaces ASCII") << u"a.b.c"_qs << u"."_qs << u"😀"_qs;
    QTest::newRow("pair sharing lead bytes not found") << u"😀😁😂"_qs << u"😃"_qs << u"-"_qs;
    QTest::newRow("LF in CR LF") << crLf << u"\n"_qs << u"<LF>"_qs;
    QTest::newRow("CR in CR LF") << crLf << u"\r"_qs << u""_qs;
    QTest::newRow("CR LF") << crLf << u"\r\n"_qs << u"\n"_qs;
    QTest::newRow("self-overlapping, odd run") << u"aaa aaaaa"_qs << u"aa"_qs << u"b"_qs;
    QTest::newRow("self-overlapping, Japanese") << u"ああああああ"_qs << u"あああ"_qs << u"い"_qs;
    QTest::newRow("periodic") << u"abababa"_qs << u"aba"_qs << u"X"_qs;
    QTest::newRow("find longer than the text") << u"テキ"_qs << u"テキスト"_qs << u"x"_qs;
    QTest::newRow("nothing to replace") << u"日本語"_qs << u"英"_qs << u"x"_qs;
    QTest::newRow("empty text") << u""_qs << u"a"_qs << u"b"_qs;
    QTest::newRow("NUL") << u"a\0b\0"_qs << u"\0"_qs << u"0"_qs;
    QTest::newRow("whole text") << u"全体"_qs << u"全体"_qs << u"whole"_qs;
}

void TestReplaceUtf8::sameAsUtf16() {
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    for (const bool scalar : {false, true}) {
        const ScalarKernels kernels(scalar);
        for (int pieces = 1; pieces <= 8; ++pieces)
            Check(text, find, replacement, pieces);
    }
}

void TestReplaceUtf8::everyCutInShortTexts_data() {
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::newRow("overlapping pair") << u"ab"_qs << u"aa"_qs << u"b"_qs;
    QTest::newRow("overlapping kana, longer") << u"あい"_qs << u"あいあ"_qs << u"xyzw😀"_qs;
    QTest::newRow("overlapping surrogate pairs") << u"😀x"_qs << u"😀😀"_qs << u""_qs;
    QTest::newRow("CR LF among lone ones") << u"\r\n日"_qs << u"\r\n\r"_qs << u"\n"_qs;
    QTest::newRow("longer than a piece") << u"ああaあb"_qs << u"ああaああaああa"_qs << u"-"_qs;
}

void TestReplaceUtf8::everyCutInShortTexts() {
    QFETCH(QString, alphabet);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    // The alphabet's characters whole, so that a surrogate pair stays one.
    const QList<uint> characters = alphabet.toUcs4();
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        const int size = std::uniform_int_distribution<int>(0, 60)(random);
        QList<char32_t> text;
        for (int i = 0; i < size; ++i)
            text << char32_t(
                characters[std::uniform_int_distribution<int>(0, int(characters.size()) - 1)(random)]);
        for (int pieces = 2; pieces <= 8; ++pieces) {
            Check(QString::fromUcs4(text.constData(), text.size()), find, replacement, pieces);
            if (QTest::currentTestFailed())
                return;
        }
    }
}

// A find text whose candidates all fail late (every place of a run of "a" passes the filter on its
// first and last byte, and fails at the "b"): the searcher turns to memmem and still finds the
// occurrences where they are.
void TestReplaceUtf8::failedChecksTurnToTheLinearSearch() {
    const std::string find = std::string(200, 'a') + "b" + std::string(100, 'a');
    std::string text(2'000'000, 'a');
    const std::size_t places[] = {1'500'000, 1'700'000, 1'999'699};
    for (const std::size_t at : places)
        text.replace(at, find.size(), find);
    for (const bool scalar : {false, true}) {
        const ScalarKernels kernels(scalar);
        detail::ByteSearcher searcher(find);
        std::int64_t from = 0;
        for (const std::size_t at : places) {
            const std::int64_t found = searcher.Find(text.data(), std::int64_t(text.size()), from);
            QCOMPARE(found, std::int64_t(at));
            from = found + 1;
        }
        QCOMPARE(searcher.Find(text.data(), std::int64_t(text.size()), from), -1);
    }
}

void TestReplaceUtf8::loneSurrogatesAndEmptyFindTakeTheUtf16Way() {
    QVERIFY(!Utf8FindReplace::Of(u""_qs, u"x"_qs));
    QVERIFY(!Utf8FindReplace::Of(u"a\xD800"_qs, u"x"_qs));
    QVERIFY(!Utf8FindReplace::Of(u"a"_qs, u"\xDC00"_qs));
    QVERIFY(Utf8FindReplace::Of(u"😀"_qs, u""_qs));
}

// Large enough to be cut into pieces on a machine of several cores.
void TestReplaceUtf8::largeTextThroughReplaceEveryUtf8() {
    const QString line = u"The quick brown fox 日本語のテキストです abc jumps over abcabc 😀\r\n"_qs;
    const QString text = line.repeated(9'000'000 / int(line.size()));
    const QByteArray utf8 = text.toUtf8();
    for (const QString& replacement : {u"テキスト"_qs, u""_qs, u"ab"_qs}) {
        const Utf8Replacement result =
            ReplaceEveryUtf8(View(utf8), *Utf8FindReplace::Of(u"abc"_qs, replacement));
        const QString expected = ReplaceEvery(text, u"abc"_qs, replacement, CompareMode::Exact);
        QVERIFY(result.bytes == expected.toUtf8());
        QCOMPARE(result.addedUnits, expected.size() - text.size());
    }
}

QTEST_APPLESS_MAIN(TestReplaceUtf8)
#include "test_replace_utf8.moc"
