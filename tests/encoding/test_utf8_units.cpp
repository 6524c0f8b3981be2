// The UTF-16 counts over UTF-8 bytes, checked against QString on random texts that mix one-,
// two-, three- and four-byte characters (so the eight-byte scan meets characters split across words).
#include "encoding/utf8_units.h"

#include "encoding/utf8_decode.h"
#include "encoding/utf8_in_pieces.h"
#include "encoding/utf8_of.h"
#include "encoding/valid_utf8.h"
#include "engine/parallel_pieces.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringDecoder>
#include <QTest>

using trindle::platform::CrLfPairsIn;
using trindle::platform::DecodeUtf8;
using trindle::platform::LineEnds;
using trindle::platform::LineEndsIn;
using trindle::platform::Utf16UnitsIn;
using trindle::platform::Utf8InPieces;
using trindle::platform::Utf8Of;
using trindle::platform::Utf8OffsetOfUnits;
using trindle::platform::ValidUtf8;

namespace {

QString RandomText(QRandomGenerator& random, int characters) {
    static const char32_t kPool[] = {U'a',      U'\r',     U'\n',     U'\0',
                                     U'\u00e9', U'\u3000', U'\u65e5', U'\U0001F600'};
    QString text;
    for (int i = 0; i < characters; ++i) {
        const char32_t c = kPool[random.bounded(int(std::size(kPool)))];
        text += QString::fromUcs4(&c, 1);
    }
    return text;
}

} // namespace

class TestUtf8Units : public QObject {
    Q_OBJECT
private slots:
    void countsMatchQString() {
        QRandomGenerator random(20261222);
        for (int round = 0; round < 300; ++round) {
            // Long ones too, for the vector count and the sums of its byte lanes.
            const QString text =
                RandomText(random, round % 10 == 0 ? random.bounded(0, 20000) : random.bounded(0, 80));
            const QByteArray utf8 = text.toUtf8();
            QCOMPARE(Utf16UnitsIn(utf8.constData(), utf8.size()), text.size());
        }
    }

    // Every unit position maps to the byte offset of the same prefix; a position inside a pair
    // goes before it, or after it when rounding up.
    void offsetsMatchPrefixes() {
        QRandomGenerator random(7);
        for (int round = 0; round < 200; ++round) {
            const QString text = RandomText(random, random.bounded(1, 60));
            const QByteArray utf8 = text.toUtf8();
            for (qsizetype units = 0; units <= text.size() + 2; ++units) {
                const bool inPair = units < text.size() && text.at(units).isLowSurrogate();
                const qsizetype down = inPair ? units - 1 : std::min(units, text.size());
                const qsizetype up = inPair ? units + 1 : std::min(units, text.size());
                std::int64_t passed = -1;
                QCOMPARE(Utf8OffsetOfUnits(utf8.constData(), utf8.size(), units, false, &passed),
                         text.left(down).toUtf8().size());
                QCOMPARE(passed, down);
                QCOMPARE(Utf8OffsetOfUnits(utf8.constData(), utf8.size(), units, true),
                         text.left(up).toUtf8().size());
            }
        }
    }

    // The vector count and its tail, at every alignment, against a plain count.
    void crLfPairsMatchAPlainCount() {
        QRandomGenerator random(11);
        static const char kPool[] = {'\r', '\n', 'a', '\r'};
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes(random.bounded(0, 120), Qt::Uninitialized);
            for (char& b : bytes)
                b = kPool[random.bounded(4)];
            for (qsizetype from = 0; from < std::min<qsizetype>(bytes.size(), 3); ++from) {
                const QByteArray part = bytes.mid(from);
                QCOMPARE(CrLfPairsIn(part.constData(), part.size()), part.count("\r\n"));
            }
        }
    }

    // Lines and the longest line, vector blocks and their tail at every alignment, against a plain
    // walk: CR LF is one end, a lone CR and a lone LF one each, a CR as the last byte one too.
    void lineEndsMatchAPlainWalk() {
        QRandomGenerator random(12);
        static const char kPool[] = {'\r', '\n', 'a', 'b', 'c', '\r'};
        for (int round = 0; round < 400; ++round) {
            QByteArray bytes(random.bounded(0, 200), Qt::Uninitialized);
            for (char& b : bytes) {
                // Every other round sparse line ends, so that blocks without any come up too.
                b = round % 2 == 0 || random.bounded(40) == 0 ? kPool[random.bounded(6)] : 'a';
            }
            for (qsizetype from = 0; from < std::min<qsizetype>(bytes.size(), 3); ++from) {
                const QByteArray part = bytes.mid(from);
                std::int64_t lines = 1, longest = 0, start = 0;
                for (qsizetype i = 0; i < part.size(); ++i) {
                    const bool lf = part[i] == '\n';
                    const bool loneCr = part[i] == '\r' && (i + 1 == part.size() || part[i + 1] != '\n');
                    if (lf || loneCr) {
                        ++lines;
                        longest = std::max<std::int64_t>(longest, i + 1 - start);
                        start = i + 1;
                    }
                }
                longest = std::max<std::int64_t>(longest, part.size() - start);
                const LineEnds ends = LineEndsIn(part.constData(), part.size());
                QCOMPARE(ends.lines, lines);
                QCOMPARE(ends.longest, longest);
            }
        }
    }

    // A large text takes its own conversion path; its bytes are those of toUtf8 whatever it holds,
    // a lone surrogate (written as '?') and a high surrogate at the very end included.
    void utf8OfMatchesToUtf8_data() {
        QTest::addColumn<QString>("tail");
        QTest::newRow("pairs and CR LF") << u"日本語😀\r\nabc"_qs;
        QTest::newRow("lone low surrogate") << u"a"_qs + QChar(0xDC00) + u"b"_qs;
        QTest::newRow("high surrogate at the end") << u"a😀"_qs + QChar(0xD83D);
    }
    void utf8OfMatchesToUtf8() {
        QFETCH(QString, tail);
        const QString text = QString(u"日本語 text\r\n"_qs).repeated(500'000) + tail;
        QCOMPARE(Utf8Of(text), text.toUtf8());
        QCOMPARE(Utf8Of(tail), tail.toUtf8());
    }

    // A text large enough to be converted in pieces on several cores: pairs on every boundary
    // between pieces (an odd start puts a low half wherever an even cut falls), and a lone half
    // inside a later piece, which sends the whole text to toUtf8.
    void utf8OfInPiecesMatchesToUtf8_data() {
        QTest::addColumn<QString>("text");
        const QString pairs = u"a"_qs + QString(u"😀"_qs).repeated(9'000'000);
        QTest::newRow("pairs across the cuts") << pairs;
        QString lone = pairs;
        lone[lone.size() - 1002] = u'x'; // a high half gone: the low half after it is alone
        QTest::newRow("lone low half in the last piece") << lone;
        QString loneHigh = QString(u"日本語 text\r\n"_qs).repeated(2'000'000);
        loneHigh[loneHigh.size() / 2] = QChar(0xD800);
        QTest::newRow("lone high half in the middle") << loneHigh;
    }
    void utf8OfInPiecesMatchesToUtf8() {
        QFETCH(QString, text);
        QVERIFY(Utf8Of(text) == text.toUtf8());
    }

    // The store's measure of a large text, taken from its units: its UTF-8 size, its lines as
    // Scintilla counts them and the longest in units, against toUtf8 and a plain count. The units on
    // both sides of every cut between pieces are set to a line end or its neighbour, so that a CR LF
    // pair, a lone CR and an LF each fall on a cut; the bytes come out the same written in the
    // background (Start) or on the caller's thread.
    void utf8InPiecesMeasuresLikeTheBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("atCuts");
        QRandomGenerator random(22);
        // About 34 M units: cut into eight pieces.
        const QString mixed = RandomText(random, 1'000'000).repeated(30);
        QTest::newRow("CR LF split by every cut") << mixed << u"\r\n"_qs;
        QTest::newRow("lone CR before every cut") << mixed << u"\rx"_qs;
        QTest::newRow("LF after every cut") << mixed << u"x\n"_qs;
        QTest::newRow("one line, no line end")
            << QString(u"日本語 text "_qs).repeated(1'000'000) << QString();
        QTest::newRow("a line end as the last unit")
            << QString(u"ab日"_qs).repeated(3'000'000) + u"\r"_qs << QString();
        QTest::newRow("pairs across the cuts") << u"a"_qs + QString(u"😀"_qs).repeated(5'000'000) << QString();
    }
    void utf8InPiecesMeasuresLikeTheBytes() {
        QFETCH(QString, text);
        QFETCH(QString, atCuts);
        const int pieces = trindle::engine::PiecesFor(text.size());
        if (pieces < 2)
            QSKIP("a processor of one core: the text is not cut");
        if (!atCuts.isEmpty()) {
            for (int piece = 1; piece < pieces; ++piece) {
                const qsizetype cut = text.size() * piece / pieces;
                text[cut - 1] = atCuts[0];
                text[cut] = atCuts[1];
                // No half of a pair left alone by the two units set.
                if (text[cut - 2].isHighSurrogate())
                    text[cut - 2] = u'y';
                if (text[cut + 1].isLowSurrogate())
                    text[cut + 1] = u'y';
            }
        }
        std::int64_t lines = 1, longest = 0, start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))) {
                ++lines;
                longest = std::max<std::int64_t>(longest, i + 1 - start);
                start = i + 1;
            }
        }
        longest = std::max<std::int64_t>(longest, text.size() - start);
        const QByteArray expected = text.toUtf8();
        for (const bool background : {true, false}) {
            Utf8InPieces measured(text, true);
            QVERIFY(measured.Exact());
            QCOMPARE(measured.Bytes(), expected.size());
            QCOMPARE(measured.Lines(), lines);
            QCOMPARE(measured.LongestLineUnits(), longest);
            if (background)
                measured.Start();
            QVERIFY(measured.Take() == expected);
        }
    }

    // A large text is decoded in pieces on several cores: the result is the one decoder's over the
    // whole, a mark (EF BB BF) kept wherever it stands and broken sequences included, whether the
    // pieces took it or handed it back.
    void decodeInPiecesMatchesOneDecoder_data() {
        QTest::addColumn<QByteArray>("bytes");
        QRandomGenerator random(13);
        QTest::newRow("mixed, pairs across the cuts") << RandomText(random, 4'000'000).toUtf8();
        QTest::newRow("marks only, one at every step") << QByteArray("\xEF\xBB\xBF").repeated(3'000'000);
        QTest::newRow("truncated sequences at every cut") << QByteArray("\xE3\x81"
                                                                        "A")
                                                                 .repeated(3'000'000);
        QByteArray stray = QByteArray("\xE6\x97\xA5").repeated(3'000'000);
        stray.replace(stray.size() / 2 - 3, 8, QByteArray(8, '\x80'));
        QTest::newRow("continuation bytes across the middle cut") << stray;
        QByteArray noise(9'000'000, Qt::Uninitialized);
        for (char& b : noise)
            b = static_cast<char>(random.bounded(256));
        QTest::newRow("random bytes") << noise;
    }
    void decodeInPiecesMatchesOneDecoder() {
        QFETCH(QByteArray, bytes);
        QStringDecoder whole(QStringConverter::Utf8,
                             QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        const QString expected = whole(bytes);
        QVERIFY(DecodeUtf8(bytes) == expected);
    }

    // A text's UTF-8 for a store from bytes: every text UTF-8 can spell, small or converted in
    // pieces, and none with a lone surrogate anywhere, which would come out as '?'.
    void validUtf8OfText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("spelled");
        const QString large =
            QString(u"a\u3042\r\n"_qs).repeated(1'500'000) + QString::fromUcs4(U"\U0001F600");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("mark, pair, NUL")
            << QString(u"\uFEFFa\0"_qs) + QString::fromUcs4(U"\U0001F600") << true;
        QTest::newRow("lone high") << u"a"_qs + QChar(0xD800) + u"b"_qs << false;
        QTest::newRow("lone low at the end") << u"ab"_qs + QChar(0xDC00) << false;
        QTest::newRow("large") << large << true;
        QTest::newRow("large, lone high at the end") << large + QChar(0xD800) << false;
    }
    void validUtf8OfText() {
        QFETCH(QString, text);
        QFETCH(bool, spelled);
        const std::optional<ValidUtf8> utf8 = ValidUtf8::Of(text);
        QCOMPARE(utf8.has_value(), spelled);
        if (utf8) {
            QVERIFY(utf8->Bytes() == text.toUtf8());
            QCOMPARE(utf8->Units(), text.size());
        }
    }
};

QTEST_APPLESS_MAIN(TestUtf8Units)
#include "test_utf8_units.moc"
