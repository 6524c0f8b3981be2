// The data file's first line as the counter: the number at its start, with halves rounded to the
// even neighbour and the range test; and where the first line ends.
#include "app/mdlMain.h"

#include <QTest>

#include <optional>

using trindle::app::FirstLine;
using trindle::app::ParseCounterLine;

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
};

// An empty optional means a read error, which is not the same as 0: text without a number at its
// start, even an empty line, counts as 0.
void TestCounterParsing::parse_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::optional<quint8>>("counter"); // nothing: a read error
    // The cast wraps silently, 256 becoming 0, so the values given here must lie within 0 to 255.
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
    // The exponent is applied before rounding: 25e-1 is 2.5, which goes to the even 2.
    QTest::newRow("lower-case negative exponent") << "25e-1" << n(2);
    QTest::newRow("exponent without digits ignored") << "7E" << n(7);
    QTest::newRow("exponent out of range") << "1E3" << error;
    QTest::newRow("exponent beyond a double") << "1E999" << error;
    QTest::newRow("256") << "256" << error;
    // The range is tested after rounding. 255.5 lies halfway, goes to the even 256 and is refused;
    // likewise -0.6 becomes -1 and fails, while -0.4 becomes 0 and passes.
    QTest::newRow("255.5 rounds to 256") << "255.5" << error;
    QTest::newRow("-1") << "-1" << error;
    QTest::newRow("-0.6 rounds to -1") << "-0.6" << error;
    QTest::newRow("many digits") << "000000000000000000000004" << n(4);
}

// Comparing whole optionals lets one check cover both the numbers and the errors.
void TestCounterParsing::parse() {
    QFETCH(QString, line);
    QFETCH(std::optional<quint8>, counter);
    QCOMPARE(ParseCounterLine(line), counter);
}

void TestCounterParsing::firstLine_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("CR LF ends it") << QByteArray("3\r\n9") << QByteArray("3");
    QTest::newRow("lone CR ends it") << QByteArray("3\r9") << QByteArray("3");
    // Only a CR ends the line, so the LF stays in it; the parser skips line feeds, and "1\n2"
    // would count as 12.
    QTest::newRow("lone LF does not") << QByteArray("1\n2\r") << QByteArray("1\n2");
    QTest::newRow("no line end") << QByteArray("42") << QByteArray("42");
    QTest::newRow("empty first line") << QByteArray("\r\n5") << QByteArray();
}

void TestCounterParsing::firstLine() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, line);
    QCOMPARE(FirstLine(content), line);
}

// Both functions work on plain values, so no application object is created.
QTEST_APPLESS_MAIN(TestCounterParsing)
#include "test_counter_parsing.moc"
