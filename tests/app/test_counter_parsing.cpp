// The data file's first line as the counter: the number at its start, with halves rounded to the
// even neighbour and the range test; where the first line ends; and that a line of any length is
// read once through, keeping only what can be its number.
#include "app/counter_line_reader.h"

#include <QBuffer>
#include <QTest>

#include <optional>

using trindle::app::CounterLineReader;
using trindle::app::ParseCounterLine;

namespace {

// The counter of `content` read in pieces of `piece` bytes.
std::optional<quint8> ReadInPieces(const QByteArray& content, qsizetype piece) {
    CounterLineReader reader;
    for (qsizetype at = 0;
         at < content.size() &&
         reader.Take(QByteArrayView(content).sliced(at).first(std::min(piece, content.size() - at)));
         at += piece) {
    }
    return reader.Counter();
}

} // namespace

// The test table stores its cells by meta-type, so the optional is declared as one, at global
// scope and ahead of its first use as a column.
Q_DECLARE_METATYPE(std::optional<quint8>)

class TestCounterParsing : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void firstLine_data();
    void firstLine();
    void longLineIsReadOnceThrough_data();
    void longLineIsReadOnceThrough();
};

void TestCounterParsing::parse_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::optional<quint8>>("counter"); // nothing: a read error
    const auto n = [](int value) { return std::optional<quint8>(quint8(value)); };
    const std::optional<quint8> error;
    QTest::newRow("plain") << "3" << n(3);
    QTest::newRow("the largest") << "255" << n(255);
    QTest::newRow("2.5 to the even 2") << "2.5" << n(2);
    QTest::newRow("3.5 to the even 4") << "3.5" << n(4);
    QTest::newRow("0.5 to the even 0") << "0.5" << n(0);
    QTest::newRow("2.51 up") << "2.51" << n(3);
    QTest::newRow("fraction alone") << ".6" << n(1);
    QTest::newRow("point without digits after") << "5." << n(5);
    QTest::newRow("blanks before and between digits") << "  1 2" << n(12);
    QTest::newRow("tabs and line feeds skipped") << "\t1\n2\t" << n(12);
    QTest::newRow("letters after digits") << "12abc" << n(12);
    QTest::newRow("letters alone") << "abc" << n(0);
    QTest::newRow("empty line") << "" << n(0);
    QTest::newRow("sign alone") << "-" << n(0);
    QTest::newRow("comma is no decimal point") << "2,9" << n(2);
    QTest::newRow("full-width digits are no digits") << QStringLiteral("３") << n(0);
    QTest::newRow("plus sign") << "+7" << n(7);
    QTest::newRow("minus zero point four") << "-0.4" << n(0);
    QTest::newRow("exponent") << "2E2" << n(200);
    QTest::newRow("lower-case negative exponent") << "25e-1" << n(2);
    QTest::newRow("exponent without digits ignored") << "7E" << n(7);
    QTest::newRow("exponent after a bare point") << "5.E2" << error;
    QTest::newRow("exponent after a bare point, in range") << "2.E2" << n(200);
    QTest::newRow("exponent out of range") << "1E3" << error;
    QTest::newRow("exponent beyond a double") << "1E999" << error;
    QTest::newRow("256") << "256" << error;
    QTest::newRow("255.5 rounds to 256") << "255.5" << error;
    QTest::newRow("-1") << "-1" << error;
    QTest::newRow("-0.6 rounds to -1") << "-0.6" << error;
    QTest::newRow("many digits") << "000000000000000000000004" << n(4);
}

void TestCounterParsing::parse() {
    QFETCH(QString, line);
    QFETCH(std::optional<quint8>, counter);
    QCOMPARE(ParseCounterLine(line), counter);
    // Read from the file a byte at a time, keeping only what may be the number, the line gives the
    // same counter.
    QCOMPARE(ReadInPieces(line.toUtf8(), 1), counter);
}

// Where the first line ends, whatever the pieces the file comes in: a CR at a piece's start or end,
// and a CR LF cut in two.
void TestCounterParsing::firstLine_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<std::optional<quint8>>("counter");
    const auto n = [](int value) { return std::optional<quint8>(quint8(value)); };
    QTest::newRow("CR LF ends it") << QByteArray("3\r\n9") << n(3);
    QTest::newRow("lone CR ends it") << QByteArray("3\r9") << n(3);
    QTest::newRow("lone LF does not") << QByteArray("1\n2\r") << n(12);
    QTest::newRow("no line end") << QByteArray("42") << n(42);
    QTest::newRow("empty first line") << QByteArray("\r\n5") << n(0);
    QTest::newRow("digits after the line end") << QByteArray("1 2\r3") << n(12);
    QTest::newRow("out of range after the line end") << QByteArray("25\r\n6") << n(25);
}

void TestCounterParsing::firstLine() {
    QFETCH(QByteArray, content);
    QFETCH(std::optional<quint8>, counter);
    for (qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(3), content.size()})
        QCOMPARE(ReadInPieces(content, piece), counter);
}

// A first line of many megabytes: read in one pass (each byte looked at once, nothing read past the
// line's end but the rest of the last piece), and kept only as far as it may hold the number.
void TestCounterParsing::longLineIsReadOnceThrough_data() {
    constexpr qsizetype kLong = 8 * 1024 * 1024;
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<std::optional<quint8>>("counter");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("NULs") << QByteArray(kLong, '\0') << std::optional<quint8>(0) << QByteArray();
    QTest::newRow("blanks between the digits")
        << QByteArray("1") + QByteArray(kLong, ' ') + "2" + QByteArray(kLong, '\t') + "x7"
        << std::optional<quint8>(12) << QByteArray("12");
    QTest::newRow("digits then letters")
        << QByteArray("9") + QByteArray(kLong, 'z') + "5" << std::optional<quint8>(9) << QByteArray("9");
}

void TestCounterParsing::longLineIsReadOnceThrough() {
    QFETCH(QByteArray, line);
    QFETCH(std::optional<quint8>, counter);
    QFETCH(QByteArray, kept);
    QByteArray content = line + "\r\n3\r\n";
    content += QByteArray(1024 * 1024, '8'); // more lines after the first: never read
    QBuffer file(&content);
    QVERIFY(file.open(QIODevice::ReadOnly));
    CounterLineReader reader;
    QVERIFY(reader.ReadFrom(file));
    QCOMPARE(reader.Taken(), line.size() + 1);
    QVERIFY(file.pos() < line.size() + 1024 * 1024);
    QCOMPARE(reader.Kept(), kept);
    QCOMPARE(reader.Counter(), counter);
}

// Both functions work on plain values, so no application object is created.
QTEST_APPLESS_MAIN(TestCounterParsing)
#include "test_counter_parsing.moc"
