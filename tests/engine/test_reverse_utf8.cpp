// Reverse on UTF-8 against ReverseText on the same text's UTF-16: the same mirror byte for byte and
// the same refusal wherever the bytes' way takes the text, and the text left to ReverseText wherever
// a character may join a neighbour; large texts in pieces with CR LF pairs and three-byte characters
// across the cuts.
#include "engine/placeholder_candidates.h"
#include "engine/reverse_utf8.h"
#include "engine/text_engine.h"

#include <QTest>

using namespace trindle::engine;
using namespace Qt::Literals::StringLiterals;

namespace {

Utf8ReverseOutcome OnBytes(const QByteArray& utf8, int pieces = 1) {
    return detail::ReverseUtf8InPieces({utf8.constData(), utf8.size(), {}}, pieces);
}

} // namespace

class TestReverseUtf8 : public QObject {
    Q_OBJECT
private slots:
    void sameAsUtf16_data();
    void sameAsUtf16();
    void largeInPieces();
    void candidateAcrossACutRefused();
};

void TestReverseUtf8::sameAsUtf16_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("done");
    QTest::newRow("mixed") << u"日本語のテキスト text\t12\r\n全角　空白 and\rlone\ncr\bx "_s << true;
    QTest::newRow("line ends") << u"\r\r\n\n\r\n\n\r"_s << true;
    QTest::newRow("CR LF at both ends") << u"\r\nab\r\n"_s << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("Latin-1, kana, full-width") << u"àé©ｶﾀｶﾅＡＢ。、ー"_s << true;
    QTest::newRow("all six placeholder candidates (refused)")
        << u"\b\t =&;>%#(+@_~' +=%1;K_\\0t$r!j]-8* \bd=4<@h+_*\tE*>2\\y=~};\b"_s << true;
    QTest::newRow("emoji") << u"ab😀c"_s << false;
    QTest::newRow("combining mark") << u"abe\u0301"_s << false;
    QTest::newRow("kana voiced mark") << u"か\u3099き"_s << false;
    QTest::newRow("soft hyphen") << u"a\u00ADb"_s << false;
    QTest::newRow("Hangul syllable") << u"가나"_s << false;
    QTest::newRow("variation selector") << u"❤\uFE0F"_s << false;
}

void TestReverseUtf8::sameAsUtf16() {
    QFETCH(QString, text);
    QFETCH(bool, done);
    const Utf8ReverseOutcome got = OnBytes(text.toUtf8());
    QCOMPARE(got.done, done);
    if (!done)
        return;
    const std::optional<QString> expected = ReverseText(text);
    QCOMPARE(got.result.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*got.result, expected->toUtf8());
}

// A CR LF pair or a three-byte character written across every nominal cut; a joining character in
// the last piece sends the whole text back.
void TestReverseUtf8::largeInPieces() {
    QString text;
    while (text.size() < 3'000'000)
        text += u"日本語\r\nテキスト text\t12\r全角　空白\n"_s;
    const QByteArray utf8 = text.toUtf8();
    const auto charStart = [](const QByteArray& b, qsizetype at) {
        while ((static_cast<unsigned char>(b[at]) & 0xC0) == 0x80)
            ++at;
        return at;
    };
    const QByteArray across[] = {"\r\n", "\xE6\x97\xA5", "\xE6\x97\xA5"};
    const int inside[] = {1, 1, 2};
    for (int pieces : {2, 3, 5, 8}) {
        for (int v = 0; v < 3; ++v) {
            QByteArray bytes = utf8;
            for (int k = 1; k < pieces; ++k) {
                const qsizetype cut = bytes.size() * k / pieces;
                const qsizetype from = charStart(bytes, cut - 6);
                const qsizetype to = charStart(bytes, cut + 6);
                QByteArray run(to - from, 'y');
                run.replace(cut - inside[v] - from, across[v].size(), across[v]);
                bytes.replace(from, to - from, run);
            }
            const Utf8ReverseOutcome got = OnBytes(bytes, pieces);
            QVERIFY(got.done && got.result);
            QVERIFY2(*got.result == ReverseText(QString::fromUtf8(bytes))->toUtf8(),
                     qPrintable(u"%1 pieces, case %2"_s.arg(pieces).arg(v)));
        }
        QVERIFY(!OnBytes(utf8 + "e\xCC\x81", pieces).done);
    }
}

// A text that holds all six placeholder candidates is refused however its pieces cut it: here one of
// the longer candidates lies across a piece's cut, at every offset, for each cut in turn.
void TestReverseUtf8::candidateAcrossACutRefused() {
    const auto bytesOf = [](std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); };
    for (int pieces : {2, 3, 5, 8}) {
        for (std::size_t c = 3; c < kPlaceholderCandidates.size(); ++c) {
            const QByteArray across = bytesOf(kPlaceholderCandidates[c]);
            QByteArray others;
            for (std::size_t o = 0; o < kPlaceholderCandidates.size(); ++o) {
                if (o != c)
                    others += bytesOf(kPlaceholderCandidates[o]) + 'y';
            }
            for (int k = 1; k < pieces; ++k) {
                for (qsizetype before = 1; before < across.size(); ++before) {
                    QByteArray bytes = others + QByteArray(80 * pieces, 'y');
                    const qsizetype cut = bytes.size() * k / pieces;
                    QVERIFY(cut - before >= others.size());
                    bytes.replace(cut - before, across.size(), across);
                    const QString where =
                        u"%1 pieces, candidate %2 across cut %3, %4 bytes before it"_s.arg(pieces)
                            .arg(c)
                            .arg(k)
                            .arg(before);
                    QVERIFY2(!ReverseText(QString::fromUtf8(bytes)), qPrintable(where));
                    const Utf8ReverseOutcome got = OnBytes(bytes, pieces);
                    QVERIFY2(got.done && !got.result, qPrintable(where));
                }
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestReverseUtf8)
#include "test_reverse_utf8.moc"
