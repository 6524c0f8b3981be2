// Seeded random texts through all five operations, against the plain reference, with the vector
// kernels and with the portable ones; removal and reverse also in pieces. The seed is printed;
// TRINDLE_TEST_SEED=N replays a run.
#include "engine/case_fold.h"
#include "engine/removal.h"
#include "engine/reverse.h"
#include "engine/text_engine.h"
#include "engine/unit_kernels.h"
#include "reference.h"

#include <QTest>

#include <random>

using namespace trindle::engine;

namespace {

// Pieces that matter to one operation or another: line breaks, both spaces, the removal targets,
// letters in both cases (Turkish i among them), kana and widths, joining characters, surrogates.
const QStringList pieces = {u"a"_qs,
                            u"b"_qs,
                            u"A"_qs,
                            u"B"_qs,
                            u"\r"_qs,
                            u"\n"_qs,
                            u"\r\n"_qs,
                            u" "_qs,
                            u"\u3000"_qs,
                            u"\b"_qs,
                            u"\t"_qs,
                            QString(QChar(0)),
                            u"か"_qs,
                            u"\u3099"_qs,
                            u"\u0301"_qs,
                            u"😀"_qs,
                            u"\u200D"_qs,
                            u"❤"_qs,
                            u"\uFE0F"_qs,
                            QString(QChar(0xD800)),
                            QString(QChar(0xDC00)),
                            u"I"_qs,
                            u"i"_qs,
                            u"İ"_qs,
                            u"ı"_qs,
                            u"Ａ"_qs,
                            u"ａ"_qs,
                            u"ｱ"_qs,
                            u"ア"_qs,
                            u"あ"_qs,
                            u"가"_qs,
                            u"\u1100"_qs,
                            u"\u1161"_qs,
                            u"\u11A8"_qs,
                            u"🇯"_qs,
                            u"🇵"_qs,
                            u"🏻"_qs,
                            u"\U000E0067"_qs,
                            u"\u0915"_qs,
                            u"\u094D"_qs,
                            u"\u0903"_qs,
                            u"\u0600"_qs,
                            u"𐐀"_qs,
                            u"𐐨"_qs,
                            u"Σ"_qs,
                            u"σ"_qs,
                            u"ς"_qs,
                            u"\u212A"_qs,
                            u"k"_qs,
                            u"=&;>%#(+@_~'"_qs,
                            u"日本語のテキスト"_qs,
                            u"plain ASCII words "_qs};

// Makes a run's inputs. Every draw advances the one engine, so a seed stands for a whole sequence
// of draws: adding, dropping or reordering a call to below() changes all later texts of the run.
// The standard leaves the distribution's algorithm to the library, so a seed is sure to replay
// only with the same standard library.
class Random {
public:
    explicit Random(quint32 seed) : engine_(seed) {}
    // Gives 0 to n - 1. n must be at least 1, since the distribution is undefined for the range 0
    // to -1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }

    // Joins up to maxPieces pieces; a count of 0 gives an empty text. The limit is on pieces, not
    // units: the longest ones add many units each.
    QString text(int maxPieces) {
        QString out;
        const int count = below(maxPieces + 1);
        // Mostly few kinds of piece, so that repeats and near-matches are common.
        const int kinds = 1 + below(6);
        // The same piece can be drawn twice, so kinds is an upper limit on how many differ.
        QStringList chosen;
        for (int k = 0; k < kinds; ++k)
            chosen.append(pieces[below(int(pieces.size()))]);
        for (int k = 0; k < count; ++k)
            out += chosen[below(int(chosen.size()))];
        return out;
    }

    // Gives a find text that often does occur: three times in four a slice of the text itself,
    // otherwise up to three unrelated pieces, possibly none. An empty text takes the second way,
    // since there is nothing to slice.
    QString findIn(const QString& text) {
        if (text.isEmpty() || below(4) == 0)
            return this->text(3);
        const int at = below(int(text.size()));
        // The length is 1 to 12 units, cut down to what is left: at 15 in a text of 20 units it is
        // 1 to 5. The slice goes by units, so it can split a surrogate pair or a CR LF.
        const int len = 1 + below(int(std::min<qsizetype>(text.size() - at, 12)));
        QString find = text.mid(at, len);
        // Half the slices change case, so that the two compare modes can give different answers.
        // The result need not occur in the text any more; the reference decides what is expected.
        if (below(2))
            find = below(2) ? find.toUpper() : find.toLower();
        return find;
    }

private:
    std::mt19937 engine_;
};

} // namespace

class TestDifferential : public QObject {
    Q_OBJECT
private slots:
    void againstReference_data();
    void againstReference();
};

void TestDifferential::againstReference_data() {
    QTest::addColumn<bool>("scalar");
    QTest::newRow("vector kernels") << false;
    QTest::newRow("portable kernels") << true;
}

void TestDifferential::againstReference() {
    QFETCH(bool, scalar);
    // Set for each row, so that neither row depends on what ran before it.
    detail::UseScalarKernels(scalar);
    const QByteArray fixed = qgetenv("TRINDLE_TEST_SEED");
    // An unset or empty variable means a fresh seed; a value that is not a number reads as 0.
    const quint32 seed = fixed.isEmpty() ? std::random_device{}() : fixed.toUInt();
    qInfo("seed %u (replay with TRINDLE_TEST_SEED=%u)", seed, seed);
    Random random(seed);
    for (int round = 0; round < 1500; ++round) {
        // One round in ten gets a long text of up to 400 pieces, the others up to 40.
        const QString text = random.text(round % 10 == 0 ? 400 : 40);
        const QString find = random.findIn(text);
        const QString replacement = random.text(2);
        const bool turkic = random.below(4) == 0;
        // The engine must follow the same rules as the flag handed to the reference; without the
        // override the locale would decide.
        detail::OverrideCaseRules(turkic ? detail::CaseRules::Turkic : detail::CaseRules::Default);
        // A QByteArray, so that the message outlives the check that prints it.
        const auto context = [&] { return u"round %1, seed %2"_qs.arg(round).arg(seed).toLocal8Bit(); };

        QStringList targets;
        // Counts down to 0, so there are one to three targets. Each may be empty, which the
        // reference skips. Their order matters, as each works on what the last one left: "b" then
        // "aa" empties "aba", while "aa" then "b" leaves "aa".
        for (int k = random.below(3); k >= 0; --k)
            targets.append(random.text(2));
        // The views point into the strings of targets, which must stay unchanged while they are in
        // use.
        std::vector<QStringView> views(targets.begin(), targets.end());
        const QString removed = reference::RemoveChars(text, targets);
        QVERIFY2(RemoveChars(text, views) == removed, context().constData());
        // The same in pieces, cut wherever this text puts the cuts.
        const int pieceCount = 2 + random.below(7);
        QVERIFY2(detail::RemoveCharsInPieces(text, views, pieceCount) == removed, context().constData());
        // A CR LF pair counts as nothing and a lone CR or LF as one: "a\r\nb" is 2. A pair that
        // forms only once another is taken out still counts, so "\r\r\n\n" is 2.
        QVERIFY2(CountChars(text) == reference::CountChars(text), context().constData());

        const std::optional<QString> reversed = ReverseText(text);
        const QString expected = reference::ReverseText(text);
        // The engine refuses with an empty optional, the reference with a null string. An empty
        // text is no refusal: its reference result is empty but not null.
        QVERIFY2(reversed.has_value() == !expected.isNull(), context().constData());
        if (reversed)
            QVERIFY2(*reversed == expected, context().constData());
        const std::optional<QString> inPieces = detail::ReverseTextInPieces(text, pieceCount);
        QVERIFY2(inPieces.has_value() == !expected.isNull(), context().constData());
        if (inPieces)
            QVERIFY2(*inPieces == expected, context().constData());

        for (const bool ignoreCase : {false, true}) {
            const CompareMode mode = ignoreCase ? CompareMode::IgnoreCase : CompareMode::Exact;
            // Runs from -1 to one past the end, so for 5 units from -1 to 6. This covers starts
            // below 1, which count as 1, and starts with nothing left to search.
            const qint32 start = qint32(random.below(int(text.size()) + 3)) - 1;
            QVERIFY2(FindFrom(text, find, start, mode) ==
                         reference::FindFrom(text, find, start, ignoreCase, turkic),
                     context().constData());
            QVERIFY2(ReplaceEvery(text, find, replacement, mode) ==
                         reference::ReplaceEvery(text, find, replacement, ignoreCase, turkic),
                     context().constData());
        }
    }
    detail::OverrideCaseRules(std::nullopt);
    detail::UseScalarKernels(false);
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below.
QTEST_APPLESS_MAIN(TestDifferential)
#include "test_differential.moc"
