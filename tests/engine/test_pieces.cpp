// Removal and reverse on several cores: texts of a few million units cut into pieces, with the hard
// cases written at and around every cut, against the same operation in one piece. The seed is
// printed; TRINDLE_TEST_SEED=N replays a run.
#include "engine/occurs.h"
#include "engine/removal.h"
#include "engine/reverse.h"
#include "engine/text_engine.h"
#include "engine/unit_kernels.h"

#include <QStringList>
#include <QTest>

#include <random>

using namespace trindle::engine;

namespace {

// Above the size from which new strings ask for huge pages, as the real large texts do.
constexpr qsizetype textUnits = (qsizetype(4) << 20) + 12345;
constexpr int pieces = 8;

quint32 Seed() {
    static const quint32 value = [] {
        const QByteArray fixed = qgetenv("TRINDLE_TEST_SEED");
        const quint32 s = fixed.isEmpty() ? std::random_device{}() : fixed.toUInt();
        qInfo("seed %u (replay with TRINDLE_TEST_SEED=%u)", s, s);
        return s;
    }();
    return value;
}

// Mixed Japanese and ASCII with a line end every ten units or so (mostly CR LF, some lone CR and
// LF), both spaces, tabs, backspaces and now and then an emoji: what the commands meet in practice.
// Made once.
const QString& MixedText() {
    static const QString text = [] {
        static const QStringList words = {u"日本語"_qs, u"テキスト"_qs, u"を"_qs,   u"整形"_qs,
                                          u"します"_qs, u"。"_qs,       u"ｶﾀｶﾅ"_qs, u"ＡＢＣ"_qs,
                                          u"the"_qs,    u"quick"_qs,    u"fox"_qs,  u"=42"_qs};
        static const QStringList emoji = {u"😀"_qs, u"❤\uFE0F"_qs};
        static const QStringList gaps = {u" "_qs, u"\u3000"_qs, u"\t"_qs, u"\b"_qs, u""_qs, u""_qs, u""_qs};
        std::mt19937 random(Seed());
        const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        QString mixed;
        mixed.reserve(textUnits + 64);
        qsizetype lineStart = 0;
        while (mixed.size() < textUnits) {
            mixed += below(100) == 0 ? emoji[below(int(emoji.size()))] : words[below(int(words.size()))];
            mixed += gaps[below(int(gaps.size()))];
            if (mixed.size() - lineStart >= 10) {
                const int end = below(20);
                mixed += end == 0 ? u"\r"_qs : end == 1 ? u"\n"_qs : u"\r\n"_qs;
                lineStart = mixed.size();
            }
        }
        mixed.truncate(textUnits);
        return mixed;
    }();
    return text;
}

QString RepeatedTo(const QString& unit, qsizetype size) {
    QString text = unit.repeated(size / unit.size() + 1);
    text.truncate(size);
    return text;
}

// Where the pieces' nominal cuts lie, as both operations first place them.
qsizetype NominalCut(qsizetype size, int k) { return size * k / pieces; }

// Writes `snippet` over the text at every nominal cut, so that cut k falls before the snippet's unit
// offsetAt(k) (an offset below 0 or past its end puts the cut before or after it).
template <class OffsetAt> QString WithSnippetAtCuts(QString text, const QString& snippet, OffsetAt offsetAt) {
    for (int k = 1; k < pieces; ++k) {
        const qsizetype at = NominalCut(text.size(), k) - offsetAt(k);
        text.replace(at, snippet.size(), snippet);
    }
    return text;
}

// Where a snippet's cut is put: at every unit boundary of a short one; at and just around the two
// ends of a longer one, and in its middle.
QList<qsizetype> OffsetsFor(const QString& snippet) {
    const qsizetype n = snippet.size();
    QList<qsizetype> offsets;
    for (qsizetype o = -1; o <= n + 1; ++o) {
        if (n <= 6 || o <= 1 || o >= n - 1 || o == n / 2)
            offsets.append(o);
    }
    return offsets;
}

// The texts of one case: the snippet at every cut of the base, each cut at the next of its offsets,
// in as many texts as it takes to put every offset at a cut.
QList<QString> TextsWith(const QString& base, const QString& snippet) {
    if (snippet.isEmpty())
        return {base};
    const QList<qsizetype> offsets = OffsetsFor(snippet);
    QList<QString> texts;
    for (qsizetype first = 0; first < offsets.size(); first += pieces - 1)
        texts.append(WithSnippetAtCuts(base, snippet,
                                       [&](int k) { return offsets[(first + k - 1) % offsets.size()]; }));
    return texts;
}

QString Remove(QStringView text, const QStringList& targets, int inPieces) {
    std::vector<QStringView> views(targets.begin(), targets.end());
    return detail::RemoveCharsInPieces(text, views, inPieces);
}

// Where two long strings part, for a message that says so.
QByteArray Difference(qsizetype text, const QString& result, const QString& expected) {
    qsizetype i = 0;
    while (i < result.size() && i < expected.size() && result[i] == expected[i])
        ++i;
    return u"text %1 of the case: %2 units, expected %3, first difference at %4"_qs.arg(text)
        .arg(result.size())
        .arg(expected.size())
        .arg(i)
        .toUtf8();
}

enum class Background { Mixed, AllTargets, NoTargets, DecomposedKana, Hangul };

} // namespace

class TestPieces : public QObject {
    Q_OBJECT
private slots:
    void init() { detail::UseScalarKernels(QByteArray(QTest::currentDataTag()).endsWith("(scalar)")); }
    void cleanup() { detail::UseScalarKernels(false); }

    void removalInPieces_data();
    void removalInPieces();
    void kernelsKeepToTheirRoom_data();
    void kernelsKeepToTheirRoom();
    void reverseInPieces_data();
    void reverseInPieces();
    void reverseCuts_data();
    void reverseCuts();
    void occursInPieces_data();
    void occursInPieces();
};

void TestPieces::removalInPieces_data() {
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<int>("background");
    QTest::addColumn<QString>("snippet");
    struct TargetRow {
        const char* name;
        QStringList targets;
    } targetRows[] = {
        {"spaces", {u"\u3000"_qs, u" "_qs}},
        {"CR LF", {u"\r\n"_qs}},
        {"CR", {u"\r"_qs}},
        {"LF", {u"\n"_qs}},
        {"backspaces", {u"\b"_qs}},
        {"tabs", {u"\t"_qs}},
        // Several passes, each on the result of the one before; a pair after units and before them.
        {"CR LF then tabs", {u"\r\n"_qs, u"\t"_qs}},
        {"space, tab, CR then CR LF", {u" "_qs, u"\t"_qs, u"\r"_qs, u"\r\n"_qs}},
    };
    struct CaseRow {
        const char* name;
        Background background;
        QString snippet;
    } caseRows[] = {
        {"CR LF at the cut", Background::Mixed, u"\r\n"_qs},
        {"CR CR LF LF at the cut", Background::Mixed, u"\r\r\n\n"_qs},
        {"LF CR at the cut", Background::Mixed, u"\n\r"_qs},
        {"run of targets across the cut", Background::Mixed,
         QString(u"\u3000 \t\b\r\n\r\r\n\n"_qs).repeated(4)},
        {"a few kept units among targets", Background::Mixed, u"\t\t\t\tx\t\t \u3000\r\n\r\ny\b\b\b"_qs},
        {"all targets", Background::AllTargets, QString()},
        {"all targets but a few units at each cut", Background::AllTargets, u"ab"_qs},
        {"nothing to remove", Background::NoTargets, QString()},
        {"nothing to remove but at the cuts", Background::NoTargets, u"\r\n\t \u3000\b"_qs},
    };
    for (const TargetRow& t : targetRows) {
        for (const CaseRow& c : caseRows) {
            for (const char* suffix : {"", " (scalar)"})
                QTest::newRow(QByteArray(t.name).append(": ").append(c.name).append(suffix).constData())
                    << t.targets << int(c.background) << c.snippet;
        }
    }
}

void TestPieces::removalInPieces() {
    QFETCH(QStringList, targets);
    QFETCH(int, background);
    QFETCH(QString, snippet);
    QString base;
    switch (Background(background)) {
    case Background::AllTargets:
        base = RepeatedTo(targets.join(QString()), textUnits);
        break;
    case Background::NoTargets:
        base = RepeatedTo(u"日本語のtext"_qs, textUnits);
        break;
    default:
        base = MixedText();
        break;
    }
    const QList<QString> texts = TextsWith(base, snippet);
    for (qsizetype t = 0; t < texts.size(); ++t) {
        const QString expected = Remove(texts[t], targets, 1);
        const QString result = Remove(texts[t], targets, pieces);
        if (result != expected)
            QFAIL(Difference(t, result, expected).constData());
    }
}

// A piece compacts into its exact part of the result, with the next piece's part right after it:
// the kernels must write nothing past the room they are given, whatever the vector width.
void TestPieces::kernelsKeepToTheirRoom_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("pair");
    const QString mixed = u"ab\t\tcd\r\nef\r\r\n\nghijklmnopqrstuvwxyz\t"_qs;
    struct Row {
        const char* name;
        QString text;
        bool pair;
    } rows[] = {
        {"units: one block, last unit dropped", QString(15, u'x') + u"\t"_qs, false},
        {"units: all dropped", QString(40, u'\t'), false},
        {"units: a few kept, then only targets", u"xy"_qs + QString(50, u'\t'), false},
        {"units: mixed", mixed.repeated(5), false},
        {"pairs: all dropped", QString(u"\r\n"_qs).repeated(30), true},
        {"pairs: a few kept, then only pairs", u"xyz"_qs + QString(u"\r\n"_qs).repeated(30), true},
        {"pairs: mixed", mixed.repeated(5), true},
    };
    for (const Row& row : rows) {
        for (const char* suffix : {"", " (scalar)"})
            QTest::newRow(QByteArray(row.name).append(suffix).constData()) << row.text << row.pair;
    }
}

void TestPieces::kernelsKeepToTheirRoom() {
    QFETCH(QString, text);
    QFETCH(bool, pair);
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    const detail::UnitKernels& k = detail::Kernels();
    const qsizetype kept =
        pair ? n - 2 * k.CountPairs(s, n, u'\r', u'\n') : n - k.CountUnits(s, n, u'\t', u'\t');
    const QString expected = pair ? Remove(text, {u"\r\n"_qs}, 1) : Remove(text, {u"\t"_qs}, 1);
    QCOMPARE(kept, expected.size());
    // Every start within a vector block, so that the room ends at every place of one.
    for (qsizetype from = 0; from < 16 && from < n; ++from) {
        const qsizetype keptFrom = pair ? Remove(text.mid(from), {u"\r\n"_qs}, 1).size()
                                        : Remove(text.mid(from), {u"\t"_qs}, 1).size();
        std::vector<char16_t> out(std::size_t(n + 32), u'#');
        const qsizetype written = pair ? k.DropPairs(s + from, n - from, u'\r', u'\n', out.data(), keptFrom)
                                       : k.DropUnits(s + from, n - from, u'\t', u'\t', out.data(), keptFrom);
        QCOMPARE(written, keptFrom);
        for (std::size_t i = std::size_t(keptFrom); i < out.size(); ++i) {
            if (out[i] != u'#')
                QFAIL(qPrintable(
                    u"from %1: unit %2 written past the room of %3"_qs.arg(from).arg(i).arg(keptFrom)));
        }
    }
}

void TestPieces::reverseInPieces_data() {
    QTest::addColumn<int>("background");
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QString>("elsewhere"); // written once inside the first and the last piece
    struct Row {
        const char* name;
        Background background;
        QString snippet;
        QString elsewhere;
    } rows[] = {
        {"plain text", Background::Mixed, QString(), QString()},
        {"CR LF at the cut", Background::Mixed, u"\r\n"_qs, QString()},
        {"CR CR LF at the cut", Background::Mixed, u"\r\r\n"_qs, QString()},
        {"LF CR at the cut", Background::Mixed, u"\n\r"_qs, QString()},
        {"surrogate pair", Background::Mixed, u"😀"_qs, QString()},
        {"lone surrogates", Background::Mixed, QString(QChar(0xDC00)) + QChar(0xD800), QString()},
        {"combining marks on a base", Background::Mixed, u"e\u0301\u0308"_qs, QString()},
        {"decomposed kana", Background::Mixed, u"か\u3099き\u309A"_qs, QString()},
        {"combining mark after CR LF", Background::Mixed, u"\r\n\u0301"_qs, QString()},
        {"emoji ZWJ sequence", Background::Mixed, u"👨\u200D👩\u200D👧"_qs, QString()},
        {"ZWJ between a letter and an emoji", Background::Mixed, u"a\u200D😀"_qs, QString()},
        {"variation selector", Background::Mixed, u"❤\uFE0F"_qs, QString()},
        {"skin tone modifier", Background::Mixed, u"👍🏻"_qs, QString()},
        {"regional indicators, odd run", Background::Mixed, QString(u"🇯"_qs).repeated(41), QString()},
        {"flag after an emoji", Background::Mixed, u"😀🇯🇵"_qs, QString()},
        {"Devanagari conjunct and spacing mark", Background::Mixed, u"\u0915\u094D\u0937\u093E"_qs,
         QString()},
        {"Hangul jamo", Background::Mixed, u"\u1100\u1161\u11A8"_qs, QString()},
        {"prepended concatenation mark", Background::Mixed, u"\u0600a"_qs, QString()},
        {"marks longer than the cut search", Background::Mixed, u"a"_qs + QString(70000, QChar(0x0301)),
         QString()},
        {"Devanagari at the cut", Background::Mixed, u"\u0915"_qs, QString()},
        {"Thai inside the pieces", Background::Mixed, QString(), u"\u0E01\u0E33"_qs},
        {"decomposed kana throughout, CR LF at the cut", Background::DecomposedKana, u"\r\n"_qs, QString()},
        {"Hangul throughout", Background::Hangul, QString(), QString()},
    };
    for (const Row& row : rows) {
        for (const char* suffix : {"", " (scalar)"})
            QTest::newRow(QByteArray(row.name).append(suffix).constData())
                << int(row.background) << row.snippet << row.elsewhere;
    }
}

void TestPieces::reverseInPieces() {
    QFETCH(int, background);
    QFETCH(QString, snippet);
    QFETCH(QString, elsewhere);
    QString base;
    switch (Background(background)) {
    case Background::DecomposedKana:
        base = RepeatedTo(u"か\u3099きabc\u304F\u309A。\r\n"_qs, textUnits);
        break;
    case Background::Hangul:
        base = RepeatedTo(u"한국어텍스트"_qs, textUnits);
        break;
    default:
        base = MixedText();
        break;
    }
    if (!elsewhere.isEmpty()) {
        base.replace(NominalCut(base.size(), 1) / 2, elsewhere.size(), elsewhere);
        base.replace(base.size() - NominalCut(base.size(), 1) / 2, elsewhere.size(), elsewhere);
    }
    const QList<QString> texts = TextsWith(base, snippet);
    for (qsizetype t = 0; t < texts.size(); ++t) {
        const std::optional<QString> expected = detail::ReverseTextInPieces(texts[t], 1);
        const std::optional<QString> result = detail::ReverseTextInPieces(texts[t], pieces);
        QVERIFY(expected && result);
        if (*result != *expected)
            QFAIL(Difference(t, *result, *expected).constData());
    }
}

// Where reverse cuts: near every nominal place in ordinary text, Devanagari with its vowel signs
// included, and not inside a stretch that offers no safe place.
void TestPieces::reverseCuts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cuts");
    const QString mixed = MixedText();
    QTest::newRow("mixed text: every cut") << mixed << pieces - 1;
    QTest::newRow("marks longer than the search at every cut: none")
        << WithSnippetAtCuts(mixed, u"a"_qs + QString(70000, QChar(0x0301)), [](int) { return 2; }) << 0;
    QTest::newRow("Devanagari throughout: every cut")
        << RepeatedTo(u"किताब हिंदी। "_qs, textUnits) << pieces - 1;
    QTest::newRow("Hangul throughout: no place to cut") << RepeatedTo(u"한국어"_qs, textUnits) << 0;
}

void TestPieces::reverseCuts() {
    QFETCH(QString, text);
    QFETCH(int, cuts);
    const std::vector<qsizetype> starts = detail::ReverseCuts(text, pieces);
    QCOMPARE(int(starts.size()) - 2, cuts);
    QCOMPARE(starts.front(), qsizetype(0));
    QCOMPARE(starts.back(), text.size());
    for (std::size_t k = 1; k + 1 < starts.size(); ++k) {
        const qsizetype cut = starts[k];
        QVERIFY(cut > starts[k - 1]);
        // Ordinary text has a place to cut within a few units: no line is longer than about ten.
        QVERIFY(cut - NominalCut(text.size(), int(k)) < 40);
    }
}

// The search behind the pre-tests and reverse's placeholders: an occurrence across any cut, at
// either end of the text, or none.
void TestPieces::occursInPieces_data() {
    QTest::addColumn<QString>("s");
    QTest::newRow("one unit") << u"\u0001"_qs;
    QTest::newRow("CR LF") << u"\r\n"_qs;
    QTest::newRow("pair of equal units") << u"aa"_qs;
    QTest::newRow("fourth placeholder") << u"=&;>%#(+@_~'"_qs;
    QTest::newRow("sixth placeholder") << u"\bd=4<@h+_*\tE*>2\\y=~};\b"_qs;
}

void TestPieces::occursInPieces() {
    QFETCH(QString, s);
    const QString base = RepeatedTo(u"日本語のtext"_qs, textUnits);
    QVERIFY(!detail::OccursInPieces(base, s, pieces));
    const QString nearMiss = QString(s.left(s.size() - 1)) + u"x"_qs;
    QVERIFY(!detail::OccursInPieces(QString(base).replace(NominalCut(base.size(), 1) - 1, s.size(), nearMiss),
                                    s, pieces));
    QList<qsizetype> places = {0, base.size() - s.size()};
    // Once across each cut in turn, at every offset.
    for (const qsizetype offset : OffsetsFor(s)) {
        const int k = 1 + int(places.size()) % (pieces - 1);
        places.append(NominalCut(base.size(), k) - offset);
    }
    for (const qsizetype at : places) {
        const QString text = QString(base).replace(at, s.size(), s);
        if (!detail::OccursInPieces(text, s, pieces))
            QFAIL(qPrintable(u"not found at %1"_qs.arg(at)));
    }
}

QTEST_APPLESS_MAIN(TestPieces)
#include "test_pieces.moc"
