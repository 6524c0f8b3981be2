// Reverse: the mirror by user-perceived character, and the refusal.
#include "engine/grapheme_solo.h"
#include "engine/reverse.h"
#include "engine/text_engine.h"
#include "engine/unit_kernels.h"
#include "reference.h"

#include <QFile>
#include <QTest>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <memory>
#include <vector>

using namespace trindle::engine;

namespace {

// Builds a text from bare UTF-16 units, so that a row can hold lone surrogates. The length is
// passed along with the pointer, so a NUL unit is kept instead of ending the text.
QString Units(std::initializer_list<char16_t> list) {
    return QString(reinterpret_cast<const QChar*>(std::data(list)), qsizetype(list.size()));
}

// The least a refused text needs: each placeholder candidate whole, with "|" between neighbours so
// that they don't run together. The refusal rows use it bare and buried in a long text.
const QString allSix = reference::PlaceholderCandidates().join(u"|"_qs);

} // namespace

// Qt Test fills the rows of a test from the slot of the same name with "_data" and runs the test
// once for each row. The last two tests have no rows: they check the per-unit tables that
// reversing relies on, unit by unit, instead of whole texts.
class TestReverse : public QObject {
    Q_OBJECT
private slots:
    // Runs before each row and picks the kernels from the end of the row's name. A test without
    // rows has a null tag, which makes an empty QByteArray, so it runs with the scalar switch off.
    void init() { detail::UseScalarKernels(QByteArray(QTest::currentDataTag()).endsWith("(scalar)")); }
    // Runs after a failed row too, so the scalar switch never stays on beyond the row that asked
    // for it.
    void cleanup() { detail::UseScalarKernels(false); }

    void reverse_data();
    void reverse();
    void unicodeBreakTest_data();
    void unicodeBreakTest();
    void refusal_data();
    void refusal();
    void plainUnitsStandAlone();
    void soloUnitsNeverJoinAVirama();
};

// Clusters change places but keep their own units in order. That doesn't always undo itself:
// "a\n\rb" holds LF and CR as two clusters and gives "b\r\na", where they now form one CR LF;
// reversing again gives "a\r\nb", not the first text.
void TestReverse::reverse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString ga = u"\u304B\u3099"_qs;        // か + combining voiced mark
    const QString family = u"👨\u200D👩\u200D👧"_qs; // three emoji joined by ZWJ
    const QString japan = u"🇯🇵"_qs;               // two regional indicators
    // The expected texts are spelled out here, except in the row with five candidates, which takes
    // its own from the reference; for that row both comparisons in reverse() rest on the
    // reference. No text here may hold all six candidates, or ReverseText would return no value.
    struct Row {
        const char* name;
        QString text;
        QString expected;
    } rows[] = {
        {"empty", u""_qs, u""_qs},
        {"CR LF in the middle", u"ab\r\ncd"_qs, u"dc\r\nba"_qs},
        {"ending CR LF comes first", u"ab\r\n"_qs, u"\r\nba"_qs},
        {"lone LF", u"a\nb"_qs, u"b\na"_qs},
        {"CR before a pair", Units({'\r', '\r', '\n'}), Units({'\r', '\n', '\r'})},
        {"LF CR becomes CR LF", u"a\n\rb"_qs, u"b\r\na"_qs},
        {"backspace and line breaks", u"a\b\r\nb"_qs, u"b\r\n\ba"_qs},
        {"surrogate pair stays whole", u"a😀b"_qs, u"b😀a"_qs},
        {"combining mark stays on its base", u"x"_qs + ga + u"y"_qs, u"y"_qs + ga + u"x"_qs},
        {"ZWJ emoji sequence", u"a"_qs + family + u"b"_qs, u"b"_qs + family + u"a"_qs},
        {"regional indicator pair", japan + u"!"_qs, u"!"_qs + japan},
        {"CR LF then a combining mark", u"a\r\n\u0301b"_qs, u"b\u0301\r\na"_qs},
        {"combining mark after CR", u"a\r\u0301\n"_qs, u"\n\u0301\ra"_qs},
        {"lone surrogates stay", Units({'a', 0xD800, 'b', 0xDC00}), Units({0xDC00, 'b', 0xD800, 'a'})},
        {"NUL units", Units({0, 'a', 0}), Units({0, 'a', 0})},
        {"Hangul jamo join", u"\u1100\u1161\u11A8x"_qs, u"x\u1100\u1161\u11A8"_qs},
        {"long plain text with CR LF", QString(u"日本語 text\r\n"_qs).repeated(20) + u"end"_qs,
         u"dne"_qs + QString(u"\r\ntxet 語本日"_qs).repeated(20)},
        {"pair across a vector block", QString(15, u'a') + u"\r\n"_qs + QString(17, u'b'),
         QString(17, u'b') + u"\r\n"_qs + QString(15, u'a')},
        {"mark after a vector block", QString(32, u'a') + u"\u0301"_qs + QString(5, u'b'),
         QString(5, u'b') + u"a\u0301"_qs + QString(31, u'a')},
        {"long run of combining marks", u"a"_qs + QString(10000, u'\u0301') + u"b"_qs,
         u"ba"_qs + QString(10000, u'\u0301')},
        {"decomposed kana, two marks in a row",
         QString(u"abcdefghか\u3099\u309Aijklmnopqrstuvwxyz"_qs).repeated(3),
         QString(u"zyxwvutsrqponmlkjiか\u3099\u309Ahgfedcba"_qs).repeated(3)},
        {"kana mark after a control", QString(20, u'x') + u"\t\u3099"_qs + QString(20, u'y'),
         QString(20, u'y') + u"\u3099\t"_qs + QString(20, u'x')},
        {"kana mark at each place in a block", QString(u"0123456789abcdeか\u3099"_qs).repeated(17),
         QString(u"か\u3099edcba9876543210"_qs).repeated(17)},
        {"two kana marks at each place in a block", QString(u"0123456789abcdeか\u3099\u309A"_qs).repeated(16),
         QString(u"か\u3099\u309Aedcba9876543210"_qs).repeated(16)},
        {"decomposed kana in a long text", QString(u"か\u3099き\u3099。\r\n"_qs).repeated(40),
         QString(u"\r\n。き\u3099か\u3099"_qs).repeated(40)},
        {"marks on a letter, then an emoji", u"e\u0301\u0308😀"_qs, u"😀e\u0301\u0308"_qs},
        {"marks on a letter, then ZWJ", u"e\u0301\u200D😀"_qs, u"😀e\u0301\u200D"_qs},
        {"Devanagari vowel sign and conjunct", u"a\u0915\u093F\u0915\u094D\u0937b"_qs,
         u"b\u0915\u094D\u0937\u0915\u093Fa"_qs},
        {"conjunct after a vector block", QString(20, u'a') + u"\u0915\u094D\u0937 "_qs,
         u" \u0915\u094D\u0937"_qs + QString(20, u'a')},
        {"emoji and CR LF after Devanagari stay whole", u"\u0915😀\r\n"_qs, u"\r\n😀\u0915"_qs},
        {"mark on a symbol, Devanagari later", u"a\u2A00\u0900b\u0915"_qs, u"\u0915b\u2A00\u0900a"_qs},
        {"Thai", u"\u0E01\u0E33x"_qs, u"x\u0E01\u0E33"_qs},
        {"long stretch for the iterator", QString(QChar(0xD800) + u"a\u0301\u1100\u1161"_qs).repeated(15000),
         QString(u"\u1100\u1161a\u0301"_qs + QChar(0xD800)).repeated(15000)},
        {"skin tone modifier where the iterator's piece ends",
         u"x́́́́"_qs + QString(u"👍🏻"_qs).repeated(17000),
         QString(u"👍🏻"_qs).repeated(17000) + u"x́́́́"_qs},
        // Emoji and the other sequences people write, as Unicode joins them.
        {"flag after an emoji", u"日本代表😀🇯🇵"_qs, u"🇯🇵😀表代本日"_qs},
        {"two flags after an emoji", u"😀🇯🇵🇺🇸"_qs, u"🇺🇸🇯🇵😀"_qs},
        {"odd run of regional indicators", u"🇯🇵🇺x"_qs, u"x🇺🇯🇵"_qs},
        {"family with skin tones", u"a👩🏽\u200D🤝\u200D👨🏻b"_qs,
         u"b👩🏽\u200D🤝\u200D👨🏻a"_qs},
        {"skin tone after a vector block", QString(20, u'a') + u"👍🏽"_qs,
         u"👍🏽"_qs + QString(20, u'a')},
        {"keycaps", u"1\uFE0F\u20E3#\uFE0F\u20E3"_qs, u"#\uFE0F\u20E31\uFE0F\u20E3"_qs},
        {"tag flag", u"x🏴\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007Fy"_qs,
         u"y🏴\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007Fx"_qs},
        {"half-width kana with its voiced mark", u"ｶﾞｷﾞ"_qs, u"ｷﾞｶﾞ"_qs},
        {"spacing mark after a space", u"a \u0903b"_qs, u"b \u0903a"_qs},
        {"Hangul jamo, syllable and trailing jamo", u"\u1100\u1161\uAC00\u11A8!"_qs,
         u"!\uAC00\u11A8\u1100\u1161"_qs},
        {"five candidates only", reference::PlaceholderCandidates().mid(0, 5).join(u""_qs),
         reference::ReverseText(reference::PlaceholderCandidates().mid(0, 5).join(u""_qs))},
        {"candidate 4 without its apostrophe", u"\b\t =&;>%#(+@_~"_qs, u"~_@+(#%>;&= \t\b"_qs},
    };
    // Each case becomes two rows, such as "lone LF" and "lone LF (scalar)". The suffix is what
    // init() looks for, so changing it in one place only would run both rows on the same kernels.
    for (const Row& row : rows) {
        for (const char* suffix : {"", " (scalar)"})
            QTest::newRow(QByteArray(row.name).append(suffix).constData()) << row.text << row.expected;
    }
}

void TestReverse::reverse() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // An empty optional means the text was refused, so it has to be ruled out before the result is
    // read.
    const std::optional<QString> result = ReverseText(text);
    QVERIFY(result.has_value());
    QCOMPARE(*result, expected);
    // As the result already equals the expected text here, this also holds the reference to the
    // table: a wrong rule shared by ReverseText and the reference would fail at the line above.
    QCOMPARE(*result, reference::ReverseText(text));
}

// Every line of Unicode's own test of cluster boundaries (hex code points, with "÷" where a cluster
// ends and "×" where it goes on): the line's clusters come back in reverse order, each unchanged.
// Each line also runs between runs of plain controls, so that the vector path meets it, and cut
// into three pieces.
void TestReverse::unicodeBreakTest_data() {
    QTest::addColumn<QStringList>("clusters");
    QFile file(QStringLiteral(TRINDLE_GRAPHEME_BREAK_TEST));
    // A file that can't be opened is a failure, not a skip; otherwise the test could pass without
    // having checked a single line.
    if (!file.open(QIODevice::ReadOnly))
        QFAIL("GraphemeBreakTest.txt not found at configure time: install Debian's unicode-data");
    // Counts every line read, comments and blanks included, so that the number in a row's name is
    // the line's number in the file; "lines" counts just those that gave rows.
    int lineNumber = 0;
    int lines = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        // Keeps what stands before the first "#". A line that is all comment becomes empty and is
        // skipped below.
        const QString line = QString::fromUtf8(file.readLine()).section(u'#', 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        QStringList clusters;
        QString cluster;
        // For example "÷ 0020 × 0308 ÷ 0020 ÷": the first "÷" finds nothing gathered and adds
        // nothing, 0020 and 0308 gather into one cluster, the next "÷" stores it, and the last one
        // stores the single 0020. The result is two clusters.
        for (const QString& field : line.split(u' ', Qt::SkipEmptyParts)) {
            if (field == u"÷"_qs) {
                if (!cluster.isEmpty())
                    clusters.append(cluster);
                cluster.clear();
            } else if (field != u"×"_qs) {
                bool ok = false;
                const char32_t c = field.toUInt(&ok, 16);
                QVERIFY2(ok, qPrintable(u"line %1: %2"_qs.arg(lineNumber).arg(field)));
                // A code point above U+FFFF becomes a surrogate pair here, so a cluster is held in
                // the same units that ReverseText works on.
                cluster.append(QString::fromUcs4(&c, 1));
            }
        }
        // Clusters are stored only at a "÷", so without a closing one the last cluster would be
        // dropped unnoticed.
        QVERIFY2(cluster.isEmpty(), qPrintable(u"line %1 does not end with a break"_qs.arg(lineNumber)));
        for (const char* suffix : {"", " (scalar)"})
            QTest::newRow(qPrintable(u"line %1%2"_qs.arg(lineNumber).arg(QLatin1StringView(suffix))))
                << clusters;
        ++lines;
    }
    // Unicode 15.0's file: a shorter one would mean a different file or a broken read.
    QVERIFY2(lines >= 602, qPrintable(u"only %1 lines read"_qs.arg(lines)));
}

void TestReverse::unicodeBreakTest() {
    QFETCH(QStringList, clusters);
    const QString text = clusters.join(QString());
    QString expected;
    // The index is signed, so the loop can end by going below zero.
    for (qsizetype k = clusters.size() - 1; k >= 0; --k)
        expected += clusters[k];
    QCOMPARE(ReverseText(text), std::optional<QString>(expected));
    // U+0007 is a control, with a cluster boundary on both sides, so the padding can't alter the
    // line's own clusters. With 40 equal units at each end, the reversed text has the same padding
    // around the reversed line.
    const QString controls(40, QChar(0x0007));
    const std::optional<QString> padded = detail::ReverseTextInPieces(QString(controls + text + controls), 3);
    QCOMPARE(padded, std::optional<QString>(controls + expected + controls));
}

void TestReverse::refusal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("all six candidates") << allSix << true;
    QTest::newRow("all six, inside a long text")
        << QString(5000, u'x') + allSix + QString(5000, u'y') << true;
    // Five candidates are whole but the sixth is not, and the text must be accepted: a refusal
    // needs all six.
    QTest::newRow("sixth candidate split")
        << reference::PlaceholderCandidates().mid(0, 5).join(u""_qs) + u"\bd=4<@h+_*\tE*>2\\y=~};"_qs
        << false;
    QTest::newRow("empty text") << u""_qs << false;
}

void TestReverse::refusal() {
    QFETCH(QString, text);
    QFETCH(bool, refused);
    QCOMPARE(!ReverseText(text).has_value(), refused);
}

// The vector path's set of plain units must stand alone by Qt's own rules.
void TestReverse::plainUnitsStandAlone() {
    // The counter is wider than a unit because a char16_t would wrap from 0xFFFF to 0 and the loop
    // would never end.
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (!detail::IsPlainUnit(char16_t(u)))
            continue;
        if (!detail::GraphemeSolo::Unit(char16_t(u)))
            QFAIL(qPrintable(u"U+%1 is in the plain set but joins a neighbour"_qs.arg(quint32(u), 4, 16)));
        // The vector form lets every plain unit but the controls carry a kana voiced mark.
        const bool control = u < 0x20 || (u >= 0x7F && u < 0xA0);
        // The two must be opposites, so equal values are the failure. A tab is a control and must
        // not take joiners; "a" is not and must take them.
        if (detail::GraphemeSolo::TakesJoiners(char16_t(u)) == control)
            QFAIL(qPrintable(u"U+%1: wrong base for combining marks"_qs.arg(quint32(u), 4, 16)));
    }
    // Fixed samples of the tables. Failing Unit() doesn't make a unit a Joiner(): U+200D is
    // neither, as it can also tie an emoji to the one after it. CR passes Unit() although CR LF
    // stays together, so that pair has to be handled apart from this table.
    QVERIFY(!detail::GraphemeSolo::Unit(u'\u3099'));
    QVERIFY(!detail::GraphemeSolo::Unit(u'\u200D'));
    QVERIFY(!detail::GraphemeSolo::Unit(u'\uFF9E'));
    QVERIFY(!detail::GraphemeSolo::Unit(u'\uAC00'));
    QVERIFY(detail::GraphemeSolo::Unit(u'\r'));
    QVERIFY(detail::GraphemeSolo::Joiner(u'\u3099'));
    QVERIFY(detail::GraphemeSolo::Joiner(u'\u0301'));
    QVERIFY(!detail::GraphemeSolo::Joiner(u'\u200D'));
    QVERIFY(detail::GraphemeSolo::TakesJoiners(u'\u304B'));
    QVERIFY(!detail::GraphemeSolo::TakesJoiners(u'\r'));
}

// A unit that stands alone by the table is never joined to a virama before it (ICU joins a
// conjunct's consonants into one cluster), whichever virama and whatever the unit itself is.
void TestReverse::soloUnitsNeverJoinAVirama() {
    // ICU calls do nothing when handed a status that already holds an error, so it must start at
    // zero; the same variable then serves the open call and each setText.
    UErrorCode status = U_ZERO_ERROR;
    // Owning the iterator this way closes it on the early returns hidden in QVERIFY and QFAIL as
    // well.
    const std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
        ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status), &ubrk_close);
    QVERIFY(U_SUCCESS(status));
    std::vector<char16_t> probes;
    for (char16_t virama = 0; virama < 0xD800; ++virama) {
        // Canonical combining class 9 is Unicode's class for viramas; every other unit is passed
        // over. Stopping at 0xD800 keeps surrogates out of the probes.
        if (u_getCombiningClass(virama) != 9)
            continue;
        // Each unit as the consonant before the virama and as the unit after it.
        probes.clear();
        // Each unit gets a record of four: LF, the unit, the virama, the unit again. The LF keeps
        // one record's clusters from reaching into the next record's letters, so a single setText
        // per virama covers all units.
        for (char32_t u = 0; u < 0xD800; ++u)
            probes.insert(probes.end(), {u'\n', char16_t(u), virama, char16_t(u)});
        // The iterator refers to this buffer without copying it, so the vector must stay unchanged
        // until the last boundary query of this round.
        ubrk_setText(breaks.get(), probes.data(), int32_t(probes.size()), &status);
        QVERIFY(U_SUCCESS(status));
        for (char32_t u = 0; u < 0xD800; ++u) {
            // Index u * 4 + 3 is the record's second copy of the unit, right after the virama. For
            // U+0915 (2325) that is 9303, with the virama at 9302. Only units that Unit() accepts
            // need a boundary there; for others either answer is fine.
            if (detail::GraphemeSolo::Unit(char16_t(u)) && !ubrk_isBoundary(breaks.get(), int32_t(u * 4 + 3)))
                QFAIL(qPrintable(u"U+%1 joins the virama U+%2 before it"_qs.arg(quint32(u), 4, 16)
                                     .arg(quint32(virama), 4, 16)));
        }
    }
}

QTEST_APPLESS_MAIN(TestReverse)
#include "test_reverse.moc"
