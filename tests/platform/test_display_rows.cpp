// Where the rows of a line end: the planner on made-up widths (tabs, combining marks, a character
// wider than a row, bytes that are not UTF-8), and on the pane's own widths, where every planned row
// must be what Scintilla shows once each row is a line of its own: no wider than the pane, and so
// full that the next row's first character would not have fitted.
#include "platform/display_rows.h"
#include "platform/exact_text_edit.h"
#include "platform/exact_text_edit_internals.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using trindle::platform::ExactTextEdit;
using trindle::platform::RowPlanner;

namespace {

using Starts = std::vector<std::int64_t>;

long Sci(const ExactTextEdit& edit, unsigned int msg, long w = 0, long l = 0) {
    return ScintillaOf(edit).SendScintilla(msg, static_cast<unsigned long>(w), l);
}

long XOf(const ExactTextEdit& edit, long pos) {
    return Sci(edit, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos);
}

} // namespace

Q_DECLARE_METATYPE(Starts)

class TestDisplayRows : public QObject {
    Q_OBJECT
private slots:
    void plan_data();
    void plan();
    void planOfLines_data();
    void planOfLines();
    void rowsAsThePaneShowsThem_data();
    void rowsAsThePaneShowsThem();
};

// Every character 1 px wide, except 日 (5 px) and the combining acute accent (none); tabs every 4 px.
void TestDisplayRows::plan_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<double>("width");
    QTest::addColumn<Starts>("starts");
    QTest::newRow("fits") << "abc"_ba << 3.0 << Starts{};
    QTest::newRow("full rows") << "abcdefg"_ba << 3.0 << Starts{3, 6};
    QTest::newRow("a combining mark stays with its letter") << u"ab\u0301c"_s.toUtf8() << 2.0 << Starts{4};
    QTest::newRow("a tab to its stop") << "a\tbc"_ba << 6.0 << Starts{};
    QTest::newRow("a tab past the row starts the next") << "ab\tc\td"_ba << 6.0 << Starts{4};
    QTest::newRow("a character wider than a row has one of its own")
        << u"日a日"_s.toUtf8() << 3.0 << Starts{3, 4};
    QTest::newRow("bytes that are not UTF-8, one each") << "\xff\xfe\xe3\x81"_ba << 3.0 << Starts{3};
    QTest::newRow("a sequence cut short by the line's end") << "ab\xe3\x81"_ba << 3.0 << Starts{3};
}

void TestDisplayRows::plan() {
    QFETCH(QByteArray, line);
    QFETCH(double, width);
    QFETCH(Starts, starts);
    RowPlanner planner([](char32_t c) { return c == U'日' ? 5.0 : c == 0x301 ? 0.0 : 1.0; }, 4.0);
    QCOMPARE(planner.RowStarts(line.constData(), line.size(), width), starts);
}

// Many lines at once: rows inside each line alone, none across a line end, and a row of characters
// of no width cut by its bytes.
void TestDisplayRows::planOfLines_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Starts>("breaks");
    QTest::newRow("each line apart") << "abcde\r\nabc\nabcd\rab"_ba << Starts{3, 14};
    QTest::newRow("a row that ends with its line needs no break") << "abc\r\nabc"_ba << Starts{};
    QTest::newRow("empty lines") << "\n\r\n\r\rabcd\n"_ba << Starts{8};
    QTest::newRow("no width, cut by bytes") << u"a\u0301\u0301\u0301b"_s.toUtf8() << Starts{5};
}

void TestDisplayRows::planOfLines() {
    QFETCH(QByteArray, text);
    QFETCH(Starts, breaks);
    RowPlanner planner([](char32_t c) { return c == 0x301 ? 0.0 : 1.0; }, 4.0);
    QCOMPARE(planner.Plan(text.constData(), text.size(), 3.0, 4), breaks);
}

void TestDisplayRows::rowsAsThePaneShowsThem_data() {
    // Pixels a row may be off: none on the font's grid of cells; a character from a fallback font
    // is drawn a fraction of a pixel wider or narrower than it measures alone, which adds up over a
    // row to at most a cell, the one left for the row's mark.
    QTest::addColumn<bool>("offGrid");
    QTest::addColumn<QString>("line");
    const auto many = [](const QString& piece) { return piece.repeated(80); };
    QTest::newRow("ASCII") << false << many(u"Trindle ab cd xyz 0123456789 "_s);
    QTest::newRow("Japanese") << false << many(u"日本語のテキスト、全角スペース　ｶﾅ。"_s);
    QTest::newRow("mixed with tabs") << false << many(u"Trindle ab\tcd　日本語テキスト ｶﾅ\txyz"_s);
    QTest::newRow("from fallback fonts") << true << many(u"αβγ Жизнь é… ※"_s);
    QTest::newRow("combining marks and emoji") << true << many(u"e\u0301a\u0308 \U0001F600日本"_s);
}

void TestDisplayRows::rowsAsThePaneShowsThem() {
    QFETCH(bool, offGrid);
    QFETCH(QString, line);
    ExactTextEdit pane;
    pane.resize(569, 201);
    pane.show();
    QApplication::processEvents();
    // The pane's font, measured apart from Scintilla (whose own measure of a text is in whole pixels).
    const QFontMetricsF metrics(ScintillaOf(pane).font());
    const double tab = 8 * metrics.horizontalAdvance(u' ');
    RowPlanner planner([&](char32_t c) { return metrics.horizontalAdvance(QString::fromUcs4(&c, 1)); }, tab);
    // A row leaves one cell for its end's mark.
    const long cell = long(metrics.horizontalAdvance(u'a'));
    const long width = ScintillaOf(pane).viewport()->width() - XOf(pane, 0) - cell;
    const long slack = offGrid ? cell : 0;

    const QByteArray utf8 = line.toUtf8();
    const Starts starts = planner.RowStarts(utf8.constData(), utf8.size(), double(width));
    QVERIFY(starts.size() > 3);
    QByteArray rows;
    std::int64_t from = 0;
    for (const std::int64_t start : starts) {
        rows += utf8.mid(from, start - from) + '\n';
        from = start;
    }
    rows += utf8.mid(from);
    pane.StoreText(QString::fromUtf8(rows));
    QCOMPARE(pane.LineCount(), qint32(starts.size() + 1));

    const long lines = Sci(pane, QsciScintillaBase::SCI_GETLINECOUNT);
    for (long row = 0; row < lines; ++row) {
        const long start = Sci(pane, QsciScintillaBase::SCI_POSITIONFROMLINE, row);
        const long end = Sci(pane, QsciScintillaBase::SCI_GETLINEENDPOSITION, row);
        const long shown = XOf(pane, end) - XOf(pane, start);
        QVERIFY2(shown <= width + slack,
                 qPrintable(u"row %1 is %2 px wide, a row %3"_s.arg(row).arg(shown).arg(width)));
        if (row + 1 < lines) {
            // The next row's first character, where Scintilla puts it.
            const long next = Sci(pane, QsciScintillaBase::SCI_POSITIONFROMLINE, row + 1);
            const long after = Sci(pane, QsciScintillaBase::SCI_POSITIONAFTER, next);
            const long firstWidth =
                rows.at(next) == '\t' ? long(tab) - shown % long(tab) : XOf(pane, after) - XOf(pane, next);
            QVERIFY2(shown + firstWidth > width - slack,
                     qPrintable(
                         u"row %1 (%2 px) had room for the next character (%3 px)"_s.arg(row).arg(shown).arg(
                             firstWidth)));
        }
    }
}

QTEST_MAIN(TestDisplayRows)
#include "test_display_rows.moc"
