// Where the rows of a line end: the planner on made-up widths (tabs, combining marks, a character
// wider than a row, bytes that are not UTF-8), and on the pane's own widths, where every planned row
// must be what Scintilla shows once each row is a line of its own: no wider than the pane, and so
// full that the next row's first character would not have fitted.
#include "encoding/utf8_units.h"
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"
#include "pane/pane_widths.h"
#include "pane/row_planner.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTest>

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using trindle::platform::ExactTextEdit;
using trindle::platform::PaneWidths;
using trindle::platform::RowPlanner;

namespace {

using Starts = std::vector<std::int64_t>;
using Measure = std::function<double(char32_t)>;

constexpr double kTab = 4.0;

// Printable ASCII all of one width (planned a run at a time), or of two.
double EvenWidths(char32_t c) {
    if (c < 0x20)
        return 3.0;
    if (c < 0x7F)
        return 1.0;
    return c == 0x301 || c == 0x200B ? 0.0 : c == 0xFFFD ? 1.5 : c >= 0x10000 ? 2.5 : 2.0;
}
double UnevenWidths(char32_t c) { return c == U'i' ? 0.5 : c == U'W' ? 1.25 : EvenWidths(c); }

bool IsLineEnd(char b) { return b == '\r' || b == '\n'; }

// One code point of well-formed UTF-8 and its length, else U+FFFD for the one byte.
char32_t DecodeOne(const unsigned char* p, std::int64_t left, int& length) {
    length = 1;
    const int need = p[0] < 0x80 ? 1 : p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC0 ? 2 : 0;
    if (need == 1)
        return p[0];
    if (need == 0 || left < need)
        return 0xFFFD;
    char32_t c = p[0] & (0x7F >> need);
    for (int k = 1; k < need; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0xFFFD;
        c = c << 6 | (p[k] & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[need] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return 0xFFFD;
    length = need;
    return c;
}

// The starts of grapheme clusters by ICU, and of each byte that is not UTF-8.
std::set<std::int64_t> ClusterStarts(const QByteArray& text) {
    std::set<std::int64_t> clusters;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, text.constData(), text.size(), &status);
    ubrk_setUText(it, &ut, &status);
    for (std::int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it))
        clusters.insert(b);
    ubrk_close(it);
    utext_close(&ut);
    // The pane shows each byte that starts no well-formed sequence as a character of its own.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
    for (std::int64_t i = 0; i < text.size();) {
        int length = 1;
        if (DecodeOne(bytes + i, text.size() - i, length) == 0xFFFD && length == 1) {
            clusters.insert(i);
            clusters.insert(i + 1);
        }
        i += length;
    }
    return clusters;
}

// Where a row may start in `text` by ICU's iterator over the whole text: a line break (the strict
// Japanese rules) that is also a cluster's start.
std::set<std::int64_t> Opportunities(const QByteArray& text) {
    std::set<std::int64_t> lines;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_LINE, "ja@lb=strict", nullptr, 0, &status);
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, text.constData(), text.size(), &status);
    ubrk_setUText(it, &ut, &status);
    for (std::int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it))
        lines.insert(b);
    ubrk_close(it);
    utext_close(&ut);
    const std::set<std::int64_t> clusters = ClusterStarts(text);
    std::set<std::int64_t> both;
    std::set_intersection(clusters.begin(), clusters.end(), lines.begin(), lines.end(),
                          std::inserter(both, both.end()));
    return both;
}

// Where rows start in a chunked plan besides the widths' own: at each multiple of `chunk` inside a
// line, moved on to a character's start and then to the first place a row may start.
std::set<std::int64_t> ChunkRows(const QByteArray& text, std::int64_t chunk,
                                 const std::set<std::int64_t>& opportunities) {
    std::set<std::int64_t> rows;
    std::int64_t last = 0;
    for (std::int64_t at = chunk; at < text.size(); at += chunk) {
        // A line end close after it starts the chunk instead.
        const QByteArray reach = text.mid(at, RowPlanner::kLineEndReach);
        if (reach.contains('\r') || reach.contains('\n'))
            continue;
        std::int64_t start = at;
        for (int step = 0; step < 3 && start < text.size() && (text[start] & 0xC0) == 0x80; ++step)
            ++start;
        const auto next = opportunities.lower_bound(start);
        start = next == opportunities.end() ? text.size() : *next;
        if (start > last && start < text.size() && !IsLineEnd(text[start]) && !IsLineEnd(text[start - 1])) {
            rows.insert(start);
            last = start;
        }
    }
    return rows;
}

// The planner in its plainest form: one cluster after another in doubles; where one does not fit,
// the row ends at the last place in it where a row may start (spaces at its end staying on it),
// else before that cluster; a row started where the bytes' bound is reached, and at every one of
// `rows`.
Starts PlainPlan(const QByteArray& text, double width, std::int64_t longest, const Measure& measure,
                 const std::set<std::int64_t>& rows, const std::set<std::int64_t>& opportunities,
                 const std::set<std::int64_t>& clusters) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
    Starts plan;
    double x = 0;
    bool empty = true;
    std::int64_t rowStart = 0;
    const auto startRow = [&](std::int64_t at) {
        plan.push_back(at);
        rowStart = at;
        x = 0;
        empty = true;
    };
    for (std::int64_t i = 0; i < text.size();) {
        if (IsLineEnd(text[i])) {
            x = 0;
            empty = true;
            rowStart = ++i;
            continue;
        }
        if (rows.count(i) != 0 && i != rowStart)
            startRow(i);
        // The cluster at i, which ends at a line end at the latest.
        std::int64_t end = i + 1;
        while (end < text.size() && clusters.count(end) == 0 && !IsLineEnd(text[end]))
            ++end;
        double own = 0;
        for (std::int64_t k = i; k < end;) {
            int length = 1;
            const char32_t c = DecodeOne(bytes + k, end - k, length);
            own += c == U'\t' ? 0 : measure(c);
            k += length;
        }
        const bool tab = text[i] == '\t';
        const double next = tab ? (std::floor((x + 2) / kTab) + 1) * kTab : x + own;
        if (!empty && (i - rowStart >= longest || (next > width && next > x))) {
            if (i - rowStart >= longest) {
                startRow(i);
                continue;
            }
            std::int64_t after = i;
            while (after < text.size() && text[after] == ' ')
                ++after;
            if (after == text.size() || IsLineEnd(text[after])) {
                i = after;
                continue;
            }
            auto found = opportunities.upper_bound(after);
            const std::int64_t b =
                found != opportunities.begin() && *std::prev(found) > rowStart ? *std::prev(found) : after;
            startRow(b);
            i = b;
            continue;
        }
        x = next;
        empty = false;
        i = end;
    }
    return plan;
}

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
    void asThePlainPlanner_data();
    void asThePlainPlanner();
    void onAnyNumberOfThreads();
    void linesThatFitAsPlanned_data();
    void linesThatFitAsPlanned();
    void linesCountedAsPlanned_data();
    void linesCountedAsPlanned();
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
    // "c" and the tab after it are not parted; a tab that would end less than 2 px before its stop
    // runs on.
    QTest::newRow("a tab past the row goes on with the word before it")
        << "ab\tc\td"_ba << 6.0 << Starts{2, 3};
    QTest::newRow("a tab ending 1 px before its stop") << "abc\td"_ba << 7.0 << Starts{3};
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
    QTest::newRow("no width, cut by bytes, a cluster kept whole")
        << u"a\u0301\u0301\u0301b"_s.toUtf8() << Starts{7};
    QTest::newRow("no width, marks at the line's start one cluster")
        << u"\u0301\u0301\u0301b"_s.toUtf8() << Starts{6};
    QTest::newRow("narrow enough, but more bytes than a row holds") << u"ééé"_s.toUtf8() << Starts{4};
}

void TestDisplayRows::planOfLines() {
    QFETCH(QByteArray, text);
    QFETCH(Starts, breaks);
    RowPlanner planner([](char32_t c) { return c == 0x301 ? 0.0 : 1.0; }, 4.0);
    QCOMPARE(planner.Plan(text.constData(), text.size(), 3.0, 4), breaks);
}

// The fast planner (runs of ASCII in one step, widths in fixed point, chunks on threads) against
// the plain one, over every width, bound and chunk size below, with ASCII of one width and of two.
void TestDisplayRows::asThePlainPlanner_data() {
    QTest::addColumn<QByteArray>("text");
    const QByteArray alphabet = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 Wi"_ba;
    QTest::newRow("ASCII runs crossing the row end") << alphabet.repeated(5);
    QTest::newRow("tabs") << "a\tbc\t\tdefgh\tij\tklmnopq\t\t\tr\tstuvwx"_ba.repeated(3);
    QTest::newRow("combining marks")
        << u"e\u0301\u0301abc\u0301日\u0301\u200B\u0301\u0301\u0301x"_s.toUtf8().repeated(6);
    QTest::newRow("bytes that are not UTF-8")
        << "a\xff\xfe\xe3\x81z\xc0\x80\xed\xa0\x80\xf4\x90\x80\x80\xe0\x80\x80\x80\x80\x80\x80\x80q\xf0\x9f"_ba
               .repeated(4);
    QTest::newRow("CR LF, lone CR and LF, empty lines")
        << "abc\r\ndefghijklmnop\rlm\n\n\r\n\rqrstuvwxyzabcdefg\r\n"_ba.repeated(4);
    QTest::newRow("control characters and emoji")
        << u"\x01\x02abc\x1F\x7F\U0001F600\U0001F600de\x08fgh\U0001F600"_s.toUtf8().repeated(8);
    QTest::newRow("Hangul jamo and prefixed signs")
        << u"\u1100\u1161\u11A8\u1100\u1161 x\u0600123 \u0D4E\u0D15ab\U000110BD\U00011083 한국어\u1100\uAC00\u11A8\u0600\r\n"_s
               .toUtf8()
               .repeated(6);
    QTest::newRow("a long line across chunks")
        << u"日本語の文章と　全角スペース、そしてASCII text with spaces\tand a tab 0123456789.."_s.toUtf8()
               .repeated(40);
    QTest::newRow("empty") << QByteArray();
}

void TestDisplayRows::asThePlainPlanner() {
    QFETCH(QByteArray, text);
    const std::set<std::int64_t> opportunities = Opportunities(text);
    const std::set<std::int64_t> clusters = ClusterStarts(text);
    for (const Measure& measure : {Measure(EvenWidths), Measure(UnevenWidths)}) {
        RowPlanner planner(measure, kTab);
        for (const double width : {0.0, 1.0, 2.5, 7.0, 40.0, 1e6}) {
            for (const std::int64_t longest : {std::int64_t{3}, std::int64_t{2048}}) {
                for (const std::int64_t chunk :
                     {std::int64_t{7}, std::int64_t{64}, RowPlanner::Pieces{}.chunkBytes}) {
                    const Starts expected =
                        PlainPlan(text, width, longest, measure, ChunkRows(text, chunk, opportunities),
                                  opportunities, clusters);
                    const Starts planned = planner.Plan(text.constData(), text.size(), width, longest,
                                                        RowPlanner::Pieces{chunk, 3});
                    QVERIFY2(
                        planned == expected,
                        qPrintable(u"width %1, rows of %2 bytes, chunks of %3"_s.arg(width).arg(longest).arg(
                            chunk)));
                }
            }
        }
    }
}

// The same breaks in one piece as in many, and the widths measured on the calling thread alone,
// each once, however many threads plan.
void TestDisplayRows::onAnyNumberOfThreads() {
    QByteArray text;
    for (int line = 0; line < 2000; ++line)
        text += u"日本語\U0001F600 ASCII text\tand a tab \u0301é"_s.toUtf8().repeated(line % 37) +
                (line % 3 == 0 ? "\r\n"_ba : "\n"_ba);
    // Characters first met far from the text's start, planned again once measured.
    text +=
        u"ΩΩΩΩ\U0001F680\U0001F680ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"_s.toUtf8().repeated(
            30);
    const std::thread::id caller = std::this_thread::get_id();
    std::map<char32_t, int> measured;
    bool elsewhere = false;
    RowPlanner planner(
        [&](char32_t c) {
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            ++measured[c];
            return EvenWidths(c);
        },
        kTab);
    const Starts alone = planner.Plan(text.constData(), text.size(), 80.0, 2048, RowPlanner::Pieces{4096, 1});
    for (const int threads : {2, 5, 8}) {
        RowPlanner fresh(EvenWidths, kTab);
        QCOMPARE(fresh.Plan(text.constData(), text.size(), 80.0, 2048, RowPlanner::Pieces{4096, threads}),
                 alone);
    }
    QCOMPARE(planner.Plan(text.constData(), text.size(), 80.0, 2048, RowPlanner::Pieces{4096, 8}), alone);
    const std::set<std::int64_t> opportunities = Opportunities(text);
    QCOMPARE(alone, PlainPlan(text, 80.0, 2048, EvenWidths, ChunkRows(text, 4096, opportunities),
                              opportunities, ClusterStarts(text)));
    QVERIFY(!elsewhere);
    for (const auto& [c, times] : measured)
        QVERIFY2(times == 1, qPrintable(u"U+%1 measured %2 times"_s.arg(std::uint32_t(c), 4, 16).arg(times)));
    QVERIFY(alone.size() > 2000);
}

// A line that is drawn within the row needs no planning; whether it is, is summed from the widths
// with its tabs at their stops. Each line here is just under, at or just over a row of 10 px by one
// glyph or one tab stop, or holds what the planner measures otherwise than by adding up its
// characters (a run measured whole before a blob or a tab near its stop, a cluster measured whole,
// a character not measured yet): planned among other lines, its rows are those it has alone.
void TestDisplayRows::linesThatFitAsPlanned_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("at the row") << "abcdefghij"_ba;
    QTest::newRow("a glyph past the row") << "abcdefghijk"_ba;
    QTest::newRow("wide glyphs at the row") << u"日日日日日"_s.toUtf8();
    QTest::newRow("a wide glyph past the row") << u"日日日日a"_s.toUtf8() + "bc"_ba;
    QTest::newRow("at the row after a tab") << "abc\tde"_ba;
    QTest::newRow("a glyph past the row after a tab") << "abc\tdef"_ba;
    QTest::newRow("a tab that runs on to the next stop past the row") << "abcdefg\tx"_ba;
    QTest::newRow("a tab stop past the row") << "abcde\tf\tg"_ba;
    QTest::newRow("a tab near its stop after a run measured whole") << "Wi\tabcde"_ba;
    QTest::newRow("a blob after a run measured whole") << "ab\x01"
                                                          "cdefg"_ba;
    QTest::newRow("clusters measured whole") << u"e\u0301"_s.repeated(7).toUtf8();
    QTest::newRow("characters not measured yet") << u"日日日日日日"_s.toUtf8();
}

void TestDisplayRows::linesThatFitAsPlanned() {
    QFETCH(QByteArray, line);
    // A run or cluster measured whole is half a pixel wider than its characters.
    const auto cluster = [](std::u32string_view points) {
        double sum = 0;
        for (const char32_t c : points)
            sum += UnevenWidths(c);
        return sum + 0.5;
    };
    const QByteArray ends[] = {"\r\n"_ba, "\n"_ba, "\r"_ba};
    for (const Measure& measure : {Measure(EvenWidths), Measure(UnevenWidths)}) {
        // Each line alone, as the planner plans it without asking whether it fits.
        RowPlanner alone(measure, kTab, cluster);
        const Starts rows = alone.RowStarts(line.constData(), line.size(), 10.0);
        QByteArray text;
        Starts expected;
        for (const QByteArray& end : ends) {
            for (const std::int64_t row : rows)
                expected.push_back(text.size() + row);
            // A lone mark, so that it is measured alone too.
            text += line + end + u"\u0301abcd"_s.toUtf8() + end;
        }
        for (const std::int64_t chunk : {std::int64_t{7}, RowPlanner::Pieces{}.chunkBytes}) {
            RowPlanner fresh(measure, kTab, cluster);
            QCOMPARE(fresh.Plan(text.constData(), text.size(), 10.0, 2048, RowPlanner::Pieces{chunk, 2}),
                     expected);
        }
    }
}

// The lines and the longest line that a plan counts, as LineEndsIn counts them, however the text is
// cut into chunks (between a CR and its LF, inside a line).
void TestDisplayRows::linesCountedAsPlanned_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("every line end") << "abc\r\ndefgh\rij\n\n\r\r\nxyz"_ba;
    QTest::newRow("CR LF pairs only") << "\r\n"_ba.repeated(6);
    QTest::newRow("ends with a lone CR") << "ab\r\ncdef\r"_ba;
    QTest::newRow("a line longer than a chunk's reach")
        << "ab\r\n"_ba + QByteArray(3 * RowPlanner::kLineEndReach, 'a') + "\r\nb"_ba;
    QTest::newRow("no line end") << "abcdefghij"_ba;
    QTest::newRow("empty") << QByteArray();
}

void TestDisplayRows::linesCountedAsPlanned() {
    QFETCH(QByteArray, text);
    const trindle::platform::LineEnds expected = trindle::platform::LineEndsIn(text.constData(), text.size());
    RowPlanner planner(EvenWidths, kTab);
    for (const std::int64_t chunk : {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{5},
                                     std::int64_t{4096}, RowPlanner::Pieces{}.chunkBytes}) {
        trindle::platform::LineEnds counted;
        counted.lines = -1;
        planner.Plan(text.constData(), text.size(), 4.0, 2048, RowPlanner::Pieces{chunk, 3}, &counted);
        QVERIFY2(
            counted.lines == expected.lines && counted.longest == expected.longest,
            qPrintable(
                u"chunks of %1: %2 lines, longest %3"_s.arg(chunk).arg(counted.lines).arg(counted.longest)));
    }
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
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c) {
        if (c != u'\t' && c != u'\r' && c != u'\n')
            controls += QChar(c) + u"a"_s;
    }
    controls += u"\x7F日\uFEFFa\u0080\u0085\u0099\u009C\u2028b\u2029\uFFFE"_s;
    QTest::newRow("control characters and U+FEFF") << true << many(controls);
}

void TestDisplayRows::rowsAsThePaneShowsThem() {
    QFETCH(bool, offGrid);
    QFETCH(QString, line);
    ExactTextEdit pane;
    pane.resize(569, 201);
    pane.show();
    QApplication::processEvents();
    // The pane's fonts, measured apart from Scintilla (whose own measure of a text is in whole pixels).
    const PaneWidths widths(ScintillaOf(pane));
    const QFontMetricsF metrics(ScintillaOf(pane).font());
    RowPlanner planner = widths.Planner();
    // A row leaves one cell for its end's mark.
    const long cell = long(metrics.horizontalAdvance(u'a'));
    const long width = ScintillaOf(pane).viewport()->width() - XOf(pane, 0) - cell;
    const long slack = offGrid ? cell : 0;

    const QByteArray utf8 = line.toUtf8();
    const Starts starts = planner.RowStarts(utf8.constData(), utf8.size(), double(width));
    const std::set<std::int64_t> opportunities = Opportunities(utf8);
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
        // Spaces at the row's end hang past it.
        long last = end;
        while (last > start && rows.at(last - 1) == ' ')
            --last;
        const long shown = XOf(pane, last) - XOf(pane, start);
        QVERIFY2(shown <= width + slack,
                 qPrintable(u"row %1 is %2 px wide, a row %3"_s.arg(row).arg(shown).arg(width)));
        if (row + 1 < lines) {
            // What the next row starts with up to the next place a row may end (its spaces left
            // out: they hang), where Scintilla puts it: it would not have fitted. A tab's width
            // depends on where it starts, so such a start is left out.
            const std::int64_t rowFrom = starts[std::size_t(row)];
            const std::int64_t rowEnd =
                std::size_t(row + 1) < starts.size() ? starts[std::size_t(row + 1)] : utf8.size();
            const auto found = opportunities.upper_bound(rowFrom);
            std::int64_t to = found == opportunities.end() ? utf8.size() : *found;
            while (to > rowFrom && utf8[to - 1] == ' ')
                --to;
            if (to > rowEnd || to == rowFrom || utf8.mid(rowFrom, to - rowFrom).contains('\t'))
                continue;
            const long next = Sci(pane, QsciScintillaBase::SCI_POSITIONFROMLINE, row + 1);
            const long firstWidth = XOf(pane, next + long(to - rowFrom)) - XOf(pane, next);
            const long full = XOf(pane, end) - XOf(pane, start);
            QVERIFY2(full + firstWidth > width - slack,
                     qPrintable(u"row %1 (%2 px) had room for what the next starts with (%3 px)"_s.arg(row)
                                    .arg(shown)
                                    .arg(firstWidth)));
        }
    }
}

QTEST_MAIN(TestDisplayRows)
#include "test_row_planner.moc"
