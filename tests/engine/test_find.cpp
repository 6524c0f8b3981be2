// Find and replace-all, exact and ignoring case, and the case rules behind the second mode.
#include "engine/case_fold.h"
#include "engine/text_engine.h"
#include "engine/unit_kernels.h"
#include "reference.h"

#include <QLocale>
#include <QTest>

#include <clocale>

using namespace trindle::engine;
using detail::CaseRules;

// Registers the enum with Qt's meta-type system, through which QTest stores and fetches the mode
// columns of the data tables. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(CompareMode)

class TestFind : public QObject {
    Q_OBJECT
private slots:
    // Runs before every row and picks the kernels from the end of the row's name, so the
    // "(scalar)" suffix is a switch and not just a label. Renaming it would quietly send those
    // rows through the vector kernels. Rows without it, and functions without data, use the vector
    // kernels.
    void init() { detail::UseScalarKernels(QByteArray(QTest::currentDataTag()).endsWith("(scalar)")); }
    // Runs after every row, also after a failed one, so a row's kernels or case rules cannot leak
    // into the next.
    void cleanup() {
        detail::UseScalarKernels(false);
        detail::OverrideCaseRules(std::nullopt);
    }

    void findFrom_data();
    void findFrom();
    void replaceEvery_data();
    void replaceEvery();
    void caseFolding_data();
    void caseFolding();
    void adversarial_data();
    void adversarial();
    void longFindText();
    void rulesForLocale_data();
    void rulesForLocale();
    void systemLocaleRules();
};

// Positions count UTF-16 units from 1, and 0 means not found. In "x😀" the pair takes units 2 and
// 3, so its second half alone is found at 3.
void TestFind::findFrom_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("start");
    QTest::addColumn<CompareMode>("mode");
    QTest::addColumn<int>("expected");
    const auto E = CompareMode::Exact, I = CompareMode::IgnoreCase;
    // The texts are QString literals, which keep their length, so NUL units inside them survive:
    // "a\0b\0c" has five units and "\0c" starts at the fourth. In the row with three forms of k,
    // the Kelvin sign at 1 would match too, but the start of 2 passes it by and the plain k at 3
    // is the answer.
    struct Row {
        const char* name;
        QString text, find;
        int start;
        CompareMode mode;
        int expected;
    } rows[] = {
        {"first occurrence, 1-based", u"abcabc"_qs, u"bc"_qs, 1, E, 2},
        {"from a later start", u"abcabc"_qs, u"bc"_qs, 3, E, 5},
        {"overlapping occurrence", u"aaaa"_qs, u"aa"_qs, 2, E, 2},
        {"start below 1 counts as 1", u"xab"_qs, u"ab"_qs, -7, E, 2},
        {"start beyond the end", u"abc"_qs, u"c"_qs, 4, E, 0},
        {"start on the last unit", u"abc"_qs, u"c"_qs, 3, E, 3},
        {"empty find text finds nothing", u"abc"_qs, u""_qs, 1, E, 0},
        {"empty text", u""_qs, u"a"_qs, 1, E, 0},
        {"find longer than text", u"ab"_qs, u"abc"_qs, 1, E, 0},
        {"exact keeps case", u"ABC abc"_qs, u"abc"_qs, 1, E, 5},
        {"ignore case", u"ABC abc"_qs, u"abc"_qs, 1, I, 1},
        {"CR LF in the find text", u"a\nb\r\nc"_qs, u"\r\n"_qs, 1, E, 4},
        {"NUL units", u"a\0b\0c"_qs, u"\0c"_qs, 1, E, 4},
        {"lone surrogate half of a pair", u"x😀"_qs, QString(QChar(0xDE00)), 1, E, 3},
        {"full-width space is not a space", u"a\u3000b c"_qs, u" "_qs, 1, E, 4},
        {"match at the very end of a long text", QString(1000, u'あ') + u"end"_qs, u"end"_qs, 1, E, 1001},
        {"ignore case, long text", QString(1000, u'x') + u"Ｅｎｄ"_qs, u"ｅＮＤ"_qs, 1, I, 1001},
        {"ignore case, three forms of k", u"\u212A k K"_qs, u"k"_qs, 2, I, 3},
        {"ignore case, find text starts with a pair", u"a𐐀b"_qs, u"𐐨b"_qs, 1, I, 2},
        {"ignore case, one unit", u"xyzÄ"_qs, u"ä"_qs, 1, I, 4},
    };
    // Enters each row twice, once for each set of kernels; init() reads the suffix. The expected
    // value is shared, so both sets must agree on it.
    for (const Row& row : rows) {
        for (const char* suffix : {"", " (scalar)"})
            QTest::newRow(QByteArray(row.name).append(suffix).constData())
                << row.text << row.find << row.start << row.mode << row.expected;
    }
}

void TestFind::findFrom() {
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(int, start);
    QFETCH(CompareMode, mode);
    QFETCH(int, expected);
    QCOMPARE(FindFrom(text, find, start, mode), expected);
}

// The scan goes left to right and goes on after each match: in "aaaaa" the find text "aa" takes
// units 1-2 and 3-4 and leaves the last a, hence "bba". What was put in is not searched again, so
// replacing "a" by "aa" in "ab" ends at "aab".
void TestFind::replaceEvery_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<CompareMode>("mode");
    QTest::addColumn<QString>("expected");
    const auto E = CompareMode::Exact, I = CompareMode::IgnoreCase;
    struct Row {
        const char* name;
        QString text, find, replacement;
        CompareMode mode;
        QString expected;
    } rows[] = {
        {"occurrences never overlap", u"aaaaa"_qs, u"aa"_qs, u"b"_qs, E, u"bba"_qs},
        {"longer replacement", u"a-b-c"_qs, u"-"_qs, u"<->"_qs, E, u"a<->b<->c"_qs},
        {"empty replacement removes", u"a-b-c"_qs, u"-"_qs, u""_qs, E, u"abc"_qs},
        {"no occurrence: unchanged", u"abc"_qs, u"x"_qs, u"y"_qs, E, u"abc"_qs},
        {"empty find text replaces nothing", u"abc"_qs, u""_qs, u"y"_qs, E, u"abc"_qs},
        {"replacement is not rescanned", u"ab"_qs, u"a"_qs, u"aa"_qs, E, u"aab"_qs},
        {"ignore case keeps unmatched case", u"Hello HELLO World"_qs, u"hello"_qs, u"bye"_qs, I,
         u"bye bye World"_qs},
        {"ignore case, full-width", u"ＡＢａｂ"_qs, u"ａｂ"_qs, u"x"_qs, I, u"xx"_qs},
        {"line breaks", u"a\r\nb\r\n"_qs, u"\r\n"_qs, u"\n"_qs, E, u"a\nb\n"_qs},
        {"whole text", u"abc"_qs, u"abc"_qs, u""_qs, E, u""_qs},
        {"growing many times", QString(5000, u'a'), u"a"_qs, u"bcd"_qs, E, QString(u"bcd"_qs).repeated(5000)},
    };
    // Here too the suffix selects the kernels, through init().
    for (const Row& row : rows) {
        for (const char* suffix : {"", " (scalar)"})
            QTest::newRow(QByteArray(row.name).append(suffix).constData())
                << row.text << row.find << row.replacement << row.mode << row.expected;
    }
}

void TestFind::replaceEvery() {
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(CompareMode, mode);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceEvery(text, find, replacement, mode), expected);
}

// Which pairs match ignoring case, under the default and the Turkish and Azerbaijani rules.
void TestFind::caseFolding_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("turkic");
    QTest::addColumn<bool>("match");
    struct Row {
        const char* name;
        QString a, b;
        bool turkic, match;
    } rows[] = {
        {"Latin", u"A"_qs, u"a"_qs, false, true},
        {"Latin with accent", u"É"_qs, u"é"_qs, false, true},
        {"full-width Latin", u"Ａ"_qs, u"ａ"_qs, false, true},
        {"full-width and half-width differ", u"Ａ"_qs, u"A"_qs, false, false},
        {"half-width katakana differs", u"ｱ"_qs, u"ア"_qs, false, false},
        {"hiragana and katakana differ", u"あ"_qs, u"ア"_qs, false, false},
        {"Greek", u"Σ"_qs, u"σ"_qs, false, true},
        {"Greek final sigma", u"ς"_qs, u"σ"_qs, false, true},
        {"Cyrillic", u"Ж"_qs, u"ж"_qs, false, true},
        {"Deseret, outside the plane", u"𐐀"_qs, u"𐐨"_qs, false, true},
        {"sharp s one to one", u"ẞ"_qs, u"ß"_qs, false, true},
        {"no full folding", u"ß"_qs, u"ss"_qs, false, false},
        {"digits unchanged", u"1"_qs, u"１"_qs, false, false},
        {"default: I and i", u"I"_qs, u"i"_qs, false, true},
        {"default: dotted İ only itself", u"İ"_qs, u"i"_qs, false, false},
        {"default: dotless ı only itself", u"ı"_qs, u"I"_qs, false, false},
        {"Turkish: İ and i", u"İ"_qs, u"i"_qs, true, true},
        {"Turkish: I and ı", u"I"_qs, u"ı"_qs, true, true},
        {"Turkish: I and i differ", u"I"_qs, u"i"_qs, true, false},
        {"Turkish: other letters fold", u"Ş"_qs, u"ş"_qs, true, true},
    };
    for (const Row& row : rows)
        QTest::newRow(row.name) << row.a << row.b << row.turkic << row.match;
}

void TestFind::caseFolding() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, turkic);
    QFETCH(bool, match);
    // Set in both cases, so that the result does not hang on the locale; cleanup() takes it off
    // again.
    detail::OverrideCaseRules(turkic ? CaseRules::Turkic : CaseRules::Default);
    // The brackets put a at position 2, so a match is told apart from a plain 1, and the
    // replacement has to leave both neighbours alone.
    const QString text = u"<"_qs + a + u">"_qs;
    QCOMPARE(FindFrom(text, b, 1, CompareMode::IgnoreCase), match ? 2 : 0);
    QCOMPARE(ReplaceEvery(text, b, u"#"_qs, CompareMode::IgnoreCase), match ? u"<#>"_qs : text);
    // The exact mode must take no notice of the case rules just set; only equal strings match.
    QCOMPARE(FindFrom(a, b, 1, CompareMode::Exact), a == b ? 1 : 0);
}

// Texts on which a plain searcher does quadratic work; the results must come out right (their
// speed is the benchmark's business).
void TestFind::adversarial_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("replaced");
    const QString as = QString(200000, u'a');
    // Comparing from the front gets through 5,999 equal units at each of the 194,001 possible
    // starts before it meets the b, over a billion comparisons in all.
    QTest::newRow("find ends in b") << as << QString(5999, u'a') + u"b"_qs << 0 << as;
    // The mirror image: here comparing from the back is what runs through 5,999 equal units each
    // time.
    QTest::newRow("find starts with b") << as << u"b"_qs + QString(5999, u'a') << 0 << as;
    // With the b in the middle, neither end of the find text gives the mismatch away: 3,000 units
    // agree at the front and 2,999 at the back.
    QTest::newRow("b in the middle") << as << QString(3000, u'a') + u"b"_qs + QString(2999, u'a') << 0 << as;
    QTest::newRow("b in the middle (scalar)")
        << as << QString(3000, u'a') + u"b"_qs + QString(2999, u'a') << 0 << as;
    // The text has 200,001 units and the find text 6,001, so the only match, fixed by the single
    // c, starts at 194,001. Before it stand 194,000 units, which are the 97,000 repeats of "ab"
    // kept in the replaced text.
    QTest::newRow("periodic, match at the end")
        << QString(u"ab"_qs).repeated(100000) + u"c"_qs << QString(u"ab"_qs).repeated(3000) + u"c"_qs
        << 194001 << QString(u"ab"_qs).repeated(97000) + u"#"_qs;
    // Never has more than three a's in a row and ends in b, so the four a's added after its
    // 200,000 units match at 200,001 and no earlier.
    const QString nearMiss = QString(u"aaab"_qs).repeated(50000);
    QTest::newRow("many near misses, then a match")
        << nearMiss + u"aaaa"_qs << u"aaaa"_qs << 200001 << nearMiss + u"#"_qs;
}

void TestFind::adversarial() {
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(int, expected);
    QFETCH(QString, replaced);
    for (CompareMode mode : {CompareMode::Exact, CompareMode::IgnoreCase}) {
        // Only the find text goes to upper case, so a match in the second mode has to come from
        // folding. The letters used are a, b and c, on which the default and the Turkish rules
        // agree, so the locale has no say here.
        const QString upper = mode == CompareMode::IgnoreCase ? find.toUpper() : find;
        QCOMPARE(FindFrom(text, upper, 1, mode), expected);
        QCOMPARE(ReplaceEvery(text, upper, u"#"_qs, mode), replaced);
    }
}

void TestFind::longFindText() {
    const QString find = QString(u"検索文字"_qs).repeated(15000); // 60,000 units
    const QString text = u"x"_qs + find + u"y"_qs;
    QCOMPARE(FindFrom(text, find, 1, CompareMode::Exact), 2);
    // From position 3 exactly 60,000 units are left, as many as the find text has. There is room
    // for one comparison, and it is the shifted content that must fail, not the length check.
    QCOMPARE(FindFrom(text, find, 3, CompareMode::Exact), 0);
    // The arguments are swapped on purpose: the find text is now two units longer than the text
    // searched, so it cannot occur.
    QCOMPARE(FindFrom(find, text, 1, CompareMode::IgnoreCase), 0);
    QCOMPARE(ReplaceEvery(text, find, u"-"_qs, CompareMode::IgnoreCase), u"x-y"_qs);
}

// The language at the front of the name decides; the territory and the code set, given or left
// out, change nothing.
void TestFind::rulesForLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("turkic");
    QTest::newRow("Turkish") << u"tr_TR.UTF-8"_qs << true;
    QTest::newRow("Turkish, Latin-5") << u"tr_TR.ISO-8859-9"_qs << true;
    QTest::newRow("Turkish, no code set") << u"tr_TR"_qs << true;
    QTest::newRow("Turkish of Cyprus") << u"tr_CY.UTF-8"_qs << true;
    QTest::newRow("Azerbaijani") << u"az_AZ.UTF-8"_qs << true;
    QTest::newRow("Japanese Shift_JIS") << u"ja_JP.SJIS"_qs << false;
    QTest::newRow("English") << u"en_US.UTF-8"_qs << false;
    QTest::newRow("C") << u"C"_qs << false;
    QTest::newRow("C.UTF-8") << u"C.UTF-8"_qs << false;
    QTest::newRow("POSIX") << u"POSIX"_qs << false;
    QTest::newRow("empty") << QString() << false;
}

void TestFind::rulesForLocale() {
    QFETCH(QString, locale);
    QFETCH(bool, turkic);
    const QByteArray name = locale.toLatin1();
    // The function takes a C string, so the row with a null name hands over an empty one.
    QCOMPARE(detail::CaseRulesForLocaleName(name.isNull() ? "" : name.constData()) == CaseRules::Turkic,
             turkic);
}

// Run by CTest with Turkish character types under English messages and the other way round: the
// locale's character-type category decides, as it decides the code page. The locales are built
// for the run, and the program's own set-up from the environment is repeated here.
void TestFind::systemLocaleRules() {
    // The locale comes from the environment the process was started with, so an ordinary run of
    // this program has nothing to check here and skips.
    if (qEnvironmentVariableIsEmpty("TRINDLE_EXPECT_TURKISH"))
        QSKIP("run by test_find_turkish_ctype and test_find_turkish_messages");
    // A C program starts in the "C" locale, so the environment's locale has to be taken up first.
    // The call returns null when that locale is not available, and the test then fails here
    // instead of checking the wrong rules.
    QVERIFY(std::setlocale(LC_ALL, "") != nullptr);
    // Any value but "1" expects the default rules; that is how the run with only the messages in
    // Turkish can ask for them.
    const bool turkish = qgetenv("TRINDLE_EXPECT_TURKISH") == "1";
    QCOMPARE(FindFrom(u"I"_qs, u"ı"_qs, 1, CompareMode::IgnoreCase), turkish ? 1 : 0);
    QCOMPARE(FindFrom(u"I"_qs, u"i"_qs, 1, CompareMode::IgnoreCase), turkish ? 0 : 1);
    QCOMPARE(FindFrom(u"İ"_qs, u"i"_qs, 1, CompareMode::IgnoreCase), turkish ? 1 : 0);
    QCOMPARE(ReplaceEvery(u"Iıiİ"_qs, u"ı"_qs, u"-"_qs, CompareMode::IgnoreCase),
             turkish ? u"--iİ"_qs : u"I-iİ"_qs);
    // Goes back to the locale the program started in.
    std::setlocale(LC_ALL, "C");
}

// No application object is created. On Unix it would take up the environment's locale by itself,
// and the other tests would no longer start from the "C" locale.
QTEST_APPLESS_MAIN(TestFind)
#include "test_find.moc"
