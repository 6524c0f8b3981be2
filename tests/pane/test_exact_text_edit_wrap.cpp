// A pane that wraps at its width, shown at the window's pane size: moves and edits across its rows,
// each against the same edit on a plain QString, with the rows read from what the pane shows
// (Scintilla's lines and the accessible character rectangles); and a long line whose characters all
// lie inside the pane, on many rows.
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"
#include "tests/key_events.h"
#include "tests/logical_lines.h"
#include "tests/pane/shown_pane.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <random>

using namespace Qt::Literals::StringLiterals;
using trindle::platform::ExactTextEdit;
using trindle::testing::Sci;
using trindle::testing::SendKey;
using trindle::testing::ShowPane;

namespace {

// One row as the pane shows it: its Scintilla line and where it starts and ends in the text (the
// end of a wrapped row is the next row's start).
struct Row {
    long line;
    int start;
    int end;
};

// The text position of the document position `pos`, read through the caret.
int TextPosAt(ExactTextEdit& edit, long pos) {
    Sci(edit, QsciScintillaBase::SCI_SETEMPTYSELECTION, pos);
    return edit.SelStart();
}

long LineStart(const ExactTextEdit& edit, long line) {
    return Sci(edit, QsciScintillaBase::SCI_POSITIONFROMLINE, line);
}
long LineEnd(const ExactTextEdit& edit, long line) {
    return Sci(edit, QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
}

// Every row of the pane. Leaves the caret at the text's end.
QList<Row> RowsOf(ExactTextEdit& edit) {
    QList<Row> rows;
    const long lines = Sci(edit, QsciScintillaBase::SCI_GETLINECOUNT);
    for (long line = 0; line < lines; ++line)
        rows.append({line, TextPosAt(edit, LineStart(edit, line)), TextPosAt(edit, LineEnd(edit, line))});
    edit.SetSelection(edit.TextLength(), 0);
    return rows;
}

// The row the caret is shown on.
long CaretLine(const ExactTextEdit& edit) {
    return Sci(edit, QsciScintillaBase::SCI_LINEFROMPOSITION,
               Sci(edit, QsciScintillaBase::SCI_GETCURRENTPOS));
}

// Units of the character that starts at `pos`, or ends there (a CR LF pair and a surrogate pair
// are one).
int CharAt(const QString& text, int pos) {
    if (pos >= text.size())
        return 0;
    return text.mid(pos, 2) == u"\r\n"_s || (text[pos].isHighSurrogate() && pos + 1 < text.size()) ? 2 : 1;
}
int CharBefore(const QString& text, int pos) {
    if (pos <= 0)
        return 0;
    return pos >= 2 && (text.mid(pos - 2, 2) == u"\r\n"_s || text[pos - 1].isLowSurrogate()) ? 2 : 1;
}

QAccessibleTextInterface* TextOf(ExactTextEdit& edit) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&ScintillaOf(edit));
    return accessible != nullptr ? accessible->textInterface() : nullptr;
}

// The accessible rectangles of every character that starts somewhere in the text (not inside a
// surrogate pair or a CR LF), by offset.
QList<QPair<int, QRect>> CharacterRects(ExactTextEdit& edit) {
    QAccessibleTextInterface* accessible = TextOf(edit);
    const QString text = edit.Text();
    QList<QPair<int, QRect>> rects;
    for (int offset = 0; offset < text.size(); ++offset) {
        if ((text[offset].isLowSurrogate() && offset > 0 && text[offset - 1].isHighSurrogate()) ||
            (text[offset] == u'\n' && offset > 0 && text[offset - 1] == u'\r')) {
            continue;
        }
        rects.append({offset, accessible->characterRect(offset)});
    }
    return rects;
}

// A character whose rectangle reaches past the text area of the pane (left or right), or empty.
// Spaces are left out, and a line end after one: spaces at a row's end hang past it.
QString WidthFault(ExactTextEdit& edit) {
    QWidget* viewport = ScintillaOf(edit).viewport();
    const QRect area(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const QString text = edit.Text();
    for (const auto& [offset, rect] : CharacterRects(edit)) {
        const bool hangs = text[offset] == u' ' || ((text[offset] == u'\r' || text[offset] == u'\n') &&
                                                    offset > 0 && text[offset - 1] == u' ');
        if (!hangs && (rect.left() < area.left() || rect.right() > area.right()))
            return u"the character at %1 lies at x %2 to %3, the pane's text at %4 to %5"_s.arg(offset)
                .arg(rect.left())
                .arg(rect.right())
                .arg(area.left())
                .arg(area.right());
    }
    return {};
}

// The middle of a row, at a character's start.
int MiddleOf(const QString& text, const Row& row) {
    int mid = (row.start + row.end) / 2;
    if (mid > 0 && text[mid].isLowSurrogate() && text[mid - 1].isHighSurrogate())
        --mid;
    return mid;
}

QString Repeated(const QString& piece, int units) {
    QString out;
    while (out.size() < units)
        out += piece;
    return out;
}

// Texts whose first line takes several rows, and a second line of its own.
QString AsciiText() {
    return Repeated(u"The quick brown fox jumps over the lazy dog. "_s, 420) + u"\r\nsecond line"_s;
}
QString JapaneseText() {
    return Repeated(u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"_s, 200) +
           u"\r\n二行目"_s;
}
QString MixedText() {
    return Repeated(u"abc日本語\U00020B9Fdef　全角 x𠮟る𩸽ABC "_s, 420) + u"\ntail\U0001F600"_s;
}
QString TabText() { return Repeated(u"a\tbc\t日本\tdefg\t\tZ "_s, 300) + u"\rlast"_s; }

// Texts of every kind the rows must hold: scripts, tabs, combining marks, control characters (shown
// as blobs), emoji sequences and flags, Japanese punctuation and small kana, each made from pieces
// in an order of their own (a fixed seed: the same texts on every run).
QStringList GeneratedTexts(int count) {
    const QStringList pieces = {
        u"wonderful "_s,
        u"the "_s,
        u"quick-brown "_s,
        u"(parenthesis) "_s,
        u"\"quoted\" "_s,
        u"mail@example.com "_s,
        u"3.14 "_s,
        u"100% "_s,
        u"$5 "_s,
        u"end. "_s,
        u"Why? "_s,
        u"Русский текст "_s,
        u"ελληνικά "_s,
        u"\t"_s,
        u"a\tb "_s,
        u"e\u0301 "_s,
        u"a\u0308\u0323x "_s,
        u"\x01"_s,
        u"\x08"_s,
        u"\u0085"_s,
        u"\uFEFF"_s,
        u"\U0001F600"_s,
        u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s,
        u"\U0001F44D\U0001F3FD"_s,
        u"\U0001F1EF\U0001F1F5"_s,
        u"\U0001F1FA\U0001F1F8 "_s,
        u"1\uFE0F\u20E3"_s,
        u"吾輩は猫である。"_s,
        u"「名前」はまだ無い、"_s,
        u"ちょっと"_s,
        u"キャー"_s,
        u"ー"_s,
        u"（括弧）"_s,
        u"…"_s,
        u"ｶﾀｶﾅ"_s,
        u"　"_s,
        u"한국어 "_s,
        u"ภาษาไทย "_s,
        u"\U00020B9F"_s,
        u"が"_s,
        u"か\u3099"_s,
        u"Supercalifragilisticexpialidocious"_s,
        u"0123456789"_s,
        u"    "_s,
    };
    std::mt19937 random(20240101);
    QStringList texts;
    for (int t = 0; t < count; ++t) {
        // Each text leans on a few pieces, so that a run of one kind fills rows.
        std::vector<int> favourites;
        for (int k = 0; k < 4; ++k)
            favourites.push_back(int(random() % std::uint32_t(pieces.size())));
        QString text;
        const int units = 200 + int(random() % 1300);
        while (text.size() < units) {
            const int pick = random() % 3 == 0 ? int(random() % std::uint32_t(pieces.size()))
                                               : favourites[random() % favourites.size()];
            text += pieces[pick];
        }
        texts.append(text);
    }
    return texts;
}

// The places a row may start in `line` (UTF-8): a line break by ICU's strict Japanese rules that is
// also a grapheme cluster's start.
QSet<qsizetype> RowStartsAllowed(const QByteArray& line) {
    QSet<qsizetype> found[2];
    const UBreakIteratorType types[2] = {UBRK_CHARACTER, UBRK_LINE};
    for (int k = 0; k < 2; ++k) {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* it = ubrk_open(types[k], "ja@lb=strict", nullptr, 0, &status);
        UText ut = UTEXT_INITIALIZER;
        utext_openUTF8(&ut, line.constData(), line.size(), &status);
        ubrk_setUText(it, &ut, &status);
        for (std::int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it))
            found[k].insert(b);
        ubrk_close(it);
        utext_close(&ut);
    }
    return found[0] & found[1];
}

bool IsClusterStart(const QByteArray& line, qsizetype at) {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, line.constData(), line.size(), &status);
    ubrk_setUText(it, &ut, &status);
    const bool boundary = ubrk_isBoundary(it, std::int32_t(at)) != 0;
    ubrk_close(it);
    utext_close(&ut);
    return boundary;
}

long XAt(const ExactTextEdit& edit, long pos) {
    return Sci(edit, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos);
}

// What is wrong with the rows of lines [first, last] of the pane (Scintilla's lines, each a row),
// or empty: a row's last character that ends past the pane's text (spaces at its end hang), a
// wrapped row that starts inside a cluster or with a character no row may start with, or ends with
// one no row may end with, and a wrapped row that had room for what the next row starts with up to
// its first place to end.
QString RowFault(ExactTextEdit& edit, long first, long last) {
    const QsciScintilla& view = ScintillaOf(edit);
    const long right = view.viewport()->width();
    const long cell = long(QFontMetricsF(view.font()).horizontalAdvance(u'a'));
    const long lines = Sci(edit, QsciScintillaBase::SCI_GETLINECOUNT);
    last = std::min(last, lines - 1);
    const auto bytesOf = [&](long from, long to) {
        return QByteArray(
            reinterpret_cast<const char*>(Sci(edit, QsciScintillaBase::SCI_GETRANGEPOINTER, from, to - from)),
            to - from);
    };
    // Rows go on from the row before when it ended in a display break: the pane's end of line
    // there is a break of its own, which leaves the text's line ends alone.
    const auto wrapped = [&](long line) {
        return line + 1 < lines && LineEnd(edit, line) + 1 == LineStart(edit, line + 1) &&
               Sci(edit, QsciScintillaBase::SCI_GETCHARAT, LineEnd(edit, line)) == '\n' &&
               TextPosAt(edit, LineEnd(edit, line)) == TextPosAt(edit, LineStart(edit, line + 1));
    };
    for (long line = first; line <= last; ++line) {
        const long start = LineStart(edit, line);
        const long end = LineEnd(edit, line);
        const QByteArray row = bytesOf(start, end);
        qsizetype shownEnd = row.size();
        while (shownEnd > 0 && row[shownEnd - 1] == ' ')
            --shownEnd;
        if (XAt(edit, start + long(shownEnd)) > right)
            return u"row %1 ends at x %2, the pane's text at %3: %4"_s.arg(line)
                .arg(XAt(edit, start + long(shownEnd)))
                .arg(right)
                .arg(QString::fromUtf8(row));
        if (!wrapped(line))
            continue;
        // The whole line of the text this row belongs to, and where the next row starts in it.
        long lineFirst = line;
        while (lineFirst > 0 && wrapped(lineFirst - 1))
            --lineFirst;
        long lineLast = line + 1;
        while (wrapped(lineLast))
            ++lineLast;
        QByteArray text;
        qsizetype nextStart = 0;
        for (long l = lineFirst; l <= lineLast; ++l) {
            if (l == line + 1)
                nextStart = text.size();
            text += bytesOf(LineStart(edit, l), LineEnd(edit, l));
        }
        const QSet<qsizetype> allowed = RowStartsAllowed(text);
        if (!IsClusterStart(text, nextStart))
            return u"row %1 starts inside a cluster: %2"_s.arg(line + 1).arg(
                QString::fromUtf8(text.mid(nextStart - 8, 16)));
        // Where the row held a place to end, it ended at one.
        const qsizetype rowStart = nextStart - row.size();
        const bool hasOpportunity = std::any_of(allowed.begin(), allowed.end(),
                                                [&](qsizetype b) { return b > rowStart && b <= nextStart; });
        if (hasOpportunity && !allowed.contains(nextStart))
            return u"row %1 starts where no row may: \"%2\" after \"%3\""_s.arg(line + 1)
                .arg(QString::fromUtf8(text.mid(nextStart, 8)))
                .arg(QString::fromUtf8(text.mid(rowStart, nextStart - rowStart).right(8)));
        // Full: the next row's first piece up to where a row may end (its spaces left out) would
        // have run past the pane's text, less the cell of the row's mark and one of slack.
        qsizetype upTo = nextStart + 1;
        while (upTo < text.size() && !allowed.contains(upTo))
            ++upTo;
        while (upTo > nextStart && text[upTo - 1] == ' ')
            --upTo;
        const long nextRowStart = LineStart(edit, line + 1);
        const long nextRowEnd = LineEnd(edit, line + 1);
        const QByteArray piece = text.mid(nextStart, upTo - nextStart);
        if (nextRowStart + long(piece.size()) > nextRowEnd || piece.contains('\t') || piece.isEmpty())
            continue;
        const long pieceWidth = XAt(edit, nextRowStart + long(piece.size())) - XAt(edit, nextRowStart);
        if (XAt(edit, end) + pieceWidth <= right - 2 * cell)
            return u"row %1 [%6] ends at x %2 and had room for \"%3\" (%4 px) before %5"_s.arg(line)
                .arg(XAt(edit, end))
                .arg(QString::fromUtf8(piece))
                .arg(pieceWidth)
                .arg(right)
                .arg(QString::fromUtf8(row));
    }
    return {};
}

// The first wrapped row narrower than the first row, as "row n: x px of m", or empty: in a paragraph
// of full-width characters alone every row but its last holds as many.
QString ShortRow(const ExactTextEdit& edit) {
    const long lines = Sci(edit, QsciScintillaBase::SCI_GETLINECOUNT);
    const auto width = [&](long line) {
        return XAt(edit, LineEnd(edit, line)) - XAt(edit, LineStart(edit, line));
    };
    const long full = width(0);
    for (long line = 1; line + 1 < lines; ++line) {
        if (width(line) != full)
            return u"row %1 of %2: %3 px of %4"_s.arg(line).arg(lines).arg(width(line)).arg(full);
    }
    return {};
}

bool RowsPending(const ExactTextEdit& edit) {
    return trindle::platform::ExactTextEditInternals::RowsPending(edit);
}

} // namespace

class TestExactTextEditWrap : public QObject {
    Q_OBJECT
private slots:
    void movesAndEditsAcrossRows_data();
    void movesAndEditsAcrossRows();
    void longLineInsideThePane();
    void generatedTextsRowByRow();
    void largeStoreWrapsItsLines();
    void longParagraphPlannedInIdleTime();
};

void TestExactTextEditWrap::movesAndEditsAcrossRows_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("action");
    const QPair<const char*, QString> texts[] = {
        {"ASCII", AsciiText()},
        {"Japanese", JapaneseText()},
        {"mixed", MixedText()},
        {"tabs", TabText()},
    };
    const char* const actions[] = {
        "Home",
        "End",
        "Up",
        "Down",
        "Shift+End",
        "Shift+Down, Shift+End",
        "Shift+Down, copy",
        "cut across a wrap",
        "paste at a row's end",
        "paste at a row's start",
        "input method at a row's end",
        "input method at a row's start",
        "Backspace at a row's start",
        "Delete at a row's end",
        "type at a row's end",
        "typing pushes a row's last character on",
        "Shift+Down, Backspace",
        "paste at a row's end, undo, redo",
        "type at a row's end, undo",
        "Tab at a row's end",
        "long composition at a row's end",
    };
    for (const auto& [name, text] : texts) {
        for (const char* action : actions)
            QTest::addRow("%s, %s", name, action) << text << QString::fromLatin1(action);
    }
}

// The caret goes to a row (its middle, its start or its end, as the pane shows them), one move or
// edit follows, and the text, the selection and the row the caret is on must be what the same
// move or edit gives on the plain string.
void TestExactTextEditWrap::movesAndEditsAcrossRows() {
    QFETCH(QString, text);
    QFETCH(QString, action);
    ExactTextEdit edit;
    ShowPane(edit, text);
    QWidget* view = &ScintillaOf(edit);
    QString model = text;
    const QList<Row> rows = RowsOf(edit);
    // The first line takes at least four rows, and every row is one the pane shows.
    const int firstLineEnd = int(text.indexOf(QRegularExpression(u"[\r\n]"_s)));
    QVERIFY2(rows.size() >= 5 && rows[3].end < firstLineEnd, qPrintable(u"%1 rows"_s.arg(rows.size())));
    QVERIFY2(WidthFault(edit).isEmpty(), qPrintable(WidthFault(edit)));
    // Where the caret was put, if it is not where it should be.
    QString placeFault;
    const auto placed = [&](int row, int at) {
        if (CaretLine(edit) != rows[row].line || edit.SelStart() != at || edit.SelLength() != 0)
            placeFault = u"the caret put at %1 on row %2 is at %3 on row %4"_s.arg(at)
                             .arg(rows[row].line)
                             .arg(edit.SelStart())
                             .arg(CaretLine(edit));
        return at;
    };
    const auto caretAtMiddle = [&](int row) {
        edit.SetSelection(MiddleOf(model, rows[row]), 0);
        return placed(row, MiddleOf(model, rows[row]));
    };
    // The caret at a row's end shows on that row, at its start on the next: the same text position.
    const auto caretAtEnd = [&](int row) {
        Sci(edit, QsciScintillaBase::SCI_SETEMPTYSELECTION, LineEnd(edit, rows[row].line));
        return placed(row, rows[row].end);
    };
    const auto caretAtStart = [&](int row) {
        Sci(edit, QsciScintillaBase::SCI_SETEMPTYSELECTION, LineStart(edit, rows[row].line));
        return placed(row, rows[row].start);
    };
    const QString pasted = u"貼りa\U0001F600b"_s;
    if (action == u"Home") {
        // Home goes to the row's very start, whatever spaces or tabs the row starts with.
        caretAtMiddle(1);
        SendKey(view, Qt::Key_Home);
        QCOMPARE(edit.SelStart(), rows[1].start);
        QCOMPARE(CaretLine(edit), rows[1].line);
    } else if (action == u"End") {
        caretAtMiddle(1);
        SendKey(view, Qt::Key_End);
        QCOMPARE(edit.SelStart(), rows[1].end);
        QCOMPARE(CaretLine(edit), rows[1].line);
    } else if (action == u"Up" || action == u"Down") {
        const bool up = action == u"Up";
        caretAtMiddle(up ? 2 : 1);
        SendKey(view, up ? Qt::Key_Up : Qt::Key_Down);
        const Row& target = rows[up ? 1 : 2];
        QCOMPARE(CaretLine(edit), target.line);
        QVERIFY(edit.SelStart() > target.start && edit.SelStart() < target.end);
        QCOMPARE(edit.SelLength(), 0);
    } else if (action == u"Shift+End") {
        const int from = caretAtMiddle(0);
        SendKey(view, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(edit.SelStart(), from);
        QCOMPARE(edit.SelLength(), rows[0].end - from);
        QCOMPARE(edit.SelText(), model.mid(from, rows[0].end - from));
        QCOMPARE(CaretLine(edit), rows[0].line);
    } else if (action == u"Shift+Down, Shift+End") {
        const int from = caretAtMiddle(0);
        SendKey(view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(CaretLine(edit), rows[1].line);
        SendKey(view, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(edit.SelStart(), from);
        QCOMPARE(edit.SelLength(), rows[1].end - from);
        QCOMPARE(edit.SelText(), model.mid(from, rows[1].end - from));
        QCOMPARE(CaretLine(edit), rows[1].line);
    } else if (action == u"Shift+Down, copy") {
        const int from = caretAtMiddle(0);
        SendKey(view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(CaretLine(edit), rows[1].line);
        QCOMPARE(edit.SelStart(), from);
        const int to = from + edit.SelLength();
        QVERIFY(to > rows[1].start && to < rows[1].end);
        QCOMPARE(edit.SelText(), model.mid(from, to - from));
        SendKey(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), model.mid(from, to - from));
    } else if (action == u"cut across a wrap") {
        edit.SetSelection(rows[1].start - 3, 6);
        const int from = edit.SelStart();
        const int length = edit.SelLength();
        QVERIFY(from < rows[1].start && from + length > rows[1].start);
        SendKey(view, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), model.mid(from, length));
        model.remove(from, length);
        QCOMPARE(edit.SelStart(), from);
    } else if (action == u"paste at a row's end" || action == u"paste at a row's start") {
        const int at = action.endsWith(u"end") ? caretAtEnd(1) : caretAtStart(1);
        QGuiApplication::clipboard()->setText(pasted);
        SendKey(view, Qt::Key_V, Qt::ControlModifier);
        model.insert(at, pasted);
        QCOMPARE(edit.SelStart(), at + pasted.size());
    } else if (action == u"input method at a row's end" || action == u"input method at a row's start") {
        const int at = action.endsWith(u"end") ? caretAtEnd(1) : caretAtStart(2);
        QInputMethodEvent compose(u"にほん"_s, {});
        QCoreApplication::sendEvent(view, &compose);
        QInputMethodEvent commit;
        commit.setCommitString(u"日本"_s);
        QCoreApplication::sendEvent(view, &commit);
        model.insert(at, u"日本"_s);
        QCOMPARE(edit.SelStart(), at + 2);
    } else if (action == u"Backspace at a row's start") {
        const int at = caretAtStart(2);
        SendKey(view, Qt::Key_Backspace);
        const int n = CharBefore(model, at);
        model.remove(at - n, n);
        QCOMPARE(edit.SelStart(), at - n);
    } else if (action == u"Delete at a row's end") {
        const int at = caretAtEnd(1);
        SendKey(view, Qt::Key_Delete);
        model.remove(at, CharAt(model, at));
        QCOMPARE(edit.SelStart(), at);
    } else if (action == u"type at a row's end") {
        const int at = caretAtEnd(0);
        SendKey(view, Qt::Key_Q, Qt::NoModifier, u"q"_s);
        model.insert(at, u'q');
        QCOMPARE(edit.SelStart(), at + 1);
    } else if (action == u"typing pushes a row's last character on") {
        // Three characters typed before the last character of a full row leave no room for it: the
        // row's last is no tab, which could take them in, and the next row's first no tab, which
        // could leave room for them.
        int row = 0;
        while (row + 2 < rows.size() &&
               (model[rows[row].end - 1] == u'\t' || model[rows[row + 1].start] == u'\t')) {
            ++row;
        }
        QVERIFY(row + 1 < rows.size() && rows[row + 1].end < firstLineEnd);
        const int last = rows[row].end - CharBefore(model, rows[row].end);
        edit.SetSelection(last, 0);
        placed(row, last);
        for (const QChar c : u"xyz"_s)
            SendKey(view, Qt::Key_X, Qt::NoModifier, QString(c));
        model.insert(last, u"xyz"_s);
        QCOMPARE(edit.Text(), model);
        const QList<Row> now = RowsOf(edit);
        QVERIFY2(now[row].end <= last + 3,
                 qPrintable(u"row %1 ends at %2, its last character is at %3"_s.arg(row)
                                .arg(now[row].end)
                                .arg(last + 3)));
        QCOMPARE(now[row + 1].start, now[row].end);
    } else if (action == u"Shift+Down, Backspace") {
        const int from = caretAtMiddle(0);
        SendKey(view, Qt::Key_Down, Qt::ShiftModifier);
        const int length = edit.SelLength();
        QVERIFY(from + length > rows[1].start);
        SendKey(view, Qt::Key_Backspace);
        model.remove(from, length);
        QCOMPARE(edit.SelStart(), from);
    } else if (action == u"paste at a row's end, undo, redo") {
        const int at = caretAtEnd(1);
        QGuiApplication::clipboard()->setText(pasted);
        SendKey(view, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.Text(), QString(model).insert(at, pasted));
        SendKey(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit.Text(), model);
        QVERIFY2(WidthFault(edit).isEmpty(), qPrintable(WidthFault(edit)));
        SendKey(view, Qt::Key_Y, Qt::ControlModifier);
        model.insert(at, pasted);
    } else if (action == u"type at a row's end, undo") {
        caretAtEnd(1);
        SendKey(view, Qt::Key_Q, Qt::NoModifier, u"q"_s);
        SendKey(view, Qt::Key_Z, Qt::ControlModifier);
    } else if (action == u"Tab at a row's end") {
        const int at = caretAtEnd(0);
        SendKey(view, Qt::Key_Tab, Qt::NoModifier, u"\t"_s);
        model.insert(at, u'\t');
        QCOMPARE(edit.SelStart(), at + 1);
    } else if (action == u"long composition at a row's end") {
        // The composition grows past the pane's edge before it is committed.
        const int at = caretAtEnd(1);
        for (const QString& part : {u"に"_s, u"にほんご"_s, u"にほんごのにゅうりょくです"_s}) {
            QInputMethodEvent compose(part, {});
            QCoreApplication::sendEvent(view, &compose);
        }
        QInputMethodEvent commit;
        commit.setCommitString(u"日本語の入力です"_s);
        QCoreApplication::sendEvent(view, &commit);
        model.insert(at, u"日本語の入力です"_s);
        QCOMPARE(edit.SelStart(), at + 8);
    } else {
        QFAIL("unknown action");
    }
    QVERIFY2(placeFault.isEmpty(), qPrintable(placeFault));
    QCOMPARE(edit.Text(), model);
    QCOMPARE(edit.TextLength(), model.size());
    QCOMPARE(edit.LineCount(), LinesOf(model));
    QVERIFY(Sci(edit, QsciScintillaBase::SCI_GETLINECOUNT) > edit.LineCount());
    QVERIFY2(WidthFault(edit).isEmpty(), qPrintable(WidthFault(edit)));
}

// A line of 5,000 units of mixed text without a line end: every character's rectangle lies inside
// the pane's text, from left to right, and they lie on many rows, each starting at the pane's left;
// and so they stay while typing at the line's start pushes every row's end on, and while Backspace
// in its middle pulls them back, with no more than a row left short by each.
void TestExactTextEditWrap::longLineInsideThePane() {
    QString text = Repeated(u"abc日本語\U00020B9Fdef　全角 x\tる𩸽ABC、。"_s, 5000).left(5000);
    ExactTextEdit edit;
    ShowPane(edit, text);
    QAccessibleTextInterface* accessible = TextOf(edit);
    const auto rowsFault = [&](int shortRows = 0) -> QString {
        if (edit.Text() != text || edit.LineCount() != 1)
            return u"the text differs"_s;
        if (const QString fault = WidthFault(edit); !fault.isEmpty())
            return fault;
        QSet<int> tops;
        for (const auto& [offset, rect] : CharacterRects(edit)) {
            if (rect.width() <= 0 || rect.height() <= 0)
                return u"the character at %1 has no rectangle"_s.arg(offset);
            tops.insert(rect.top());
        }
        // Some 5,000 units of about 1.5 cells each at about 80 cells a row.
        if (tops.size() <= 50)
            return u"the line lies on %1 rows"_s.arg(tops.size());
        // The first character of every row lies at the pane's left, one row below the first of the
        // row before.
        const QList<Row> rows = RowsOf(edit);
        // Rows hold some 58 units here; one of less than half as many is left short.
        QList<int> shortOnes;
        for (qsizetype r = 0; r + 1 < rows.size(); ++r) {
            if (2 * (rows[r].end - rows[r].start) < 58)
                shortOnes.append(int(r));
        }
        if (shortOnes.size() > shortRows) {
            QStringList listed;
            for (const int r : shortOnes)
                listed.append(u"%1 (%2 units)"_s.arg(r).arg(rows[r].end - rows[r].start));
            return u"rows left short: "_s + listed.join(u", "_s);
        }
        const QRect first = accessible->characterRect(0);
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QRect rect = accessible->characterRect(rows[r].start);
            const QRect above = accessible->characterRect(rows[r - 1].start);
            if (rect.left() != first.left() || rect.top() != above.top() + first.height())
                return u"row %1 starts at %2 at %3, %4; the row above at %5, %6"_s.arg(r)
                    .arg(rows[r].start)
                    .arg(rect.left())
                    .arg(rect.top())
                    .arg(above.left())
                    .arg(above.top());
        }
        return {};
    };
    QVERIFY2(rowsFault().isEmpty(), qPrintable(rowsFault()));
    edit.SetSelection(0, 0);
    for (int i = 0; i < 120; ++i)
        SendKey(&ScintillaOf(edit), Qt::Key_W, Qt::NoModifier, u"w"_s);
    text.prepend(QString(120, u'w'));
    QVERIFY2(rowsFault(1).isEmpty(), qPrintable(u"after typing: "_s + rowsFault(1)));
    edit.SetSelection(2500, 0);
    for (int i = 0; i < 200; ++i)
        SendKey(&ScintillaOf(edit), Qt::Key_Backspace);
    const int from = edit.SelStart();
    text.remove(from, 2500 - from);
    QVERIFY2(rowsFault(2).isEmpty(), qPrintable(u"after Backspace: "_s + rowsFault(2)));
}

// Two hundred texts of every kind, each a paragraph of many rows: every row lies inside the pane, no
// row starts inside a cluster or with what may not start one, and every wrapped row is full up to
// its next place to end; and so on screen after deleting at its start and typing in its middle, and
// on every row at other zooms.
void TestExactTextEditWrap::generatedTextsRowByRow() {
    ExactTextEdit edit;
    ShowPane(edit, QString());
    QWidget* view = &ScintillaOf(edit);
    const QStringList texts = GeneratedTexts(200);
    for (qsizetype t = 0; t < texts.size(); ++t) {
        edit.StoreText(texts[t]);
        QString fault = RowFault(edit, 0, Sci(edit, QsciScintillaBase::SCI_GETLINECOUNT) - 1);
        QVERIFY2(fault.isEmpty(), qPrintable(u"text %1: "_s.arg(t) + fault));
        if (t % 10 != 0)
            continue;
        // Ten Deletes near the start, then typing in the middle: the rows on screen.
        edit.SetSelection(20, 0);
        for (int k = 0; k < 10; ++k)
            SendKey(view, Qt::Key_Delete);
        fault = RowFault(edit, 0, 12);
        QVERIFY2(fault.isEmpty(), qPrintable(u"text %1 after Delete: "_s.arg(t) + fault));
        edit.SetSelection(int(edit.TextLength() / 2), 0);
        for (const QChar c : u"typed more"_s)
            SendKey(view, Qt::Key_A, Qt::NoModifier, QString(c));
        const long caret = CaretLine(edit);
        fault = RowFault(edit, std::max(0L, caret - 6), caret + 6);
        QVERIFY2(fault.isEmpty(), qPrintable(u"text %1 after typing: "_s.arg(t) + fault));
        // Zoomed in and out (as Ctrl+plus, Ctrl+minus and Ctrl+wheel do): every row planned again at
        // the new widths, the selection where it was in the text.
        // (RowFault moves the caret, so the selection is checked first.)
        const QString before = edit.Text();
        for (const long zoom : {4L, -3L, 0L}) {
            edit.SetSelection(int(edit.TextLength() / 3), 5);
            const int selStart = edit.SelStart();
            const int selLength = edit.SelLength();
            Sci(edit, QsciScintillaBase::SCI_SETZOOM, zoom);
            QCOMPARE(edit.SelStart(), selStart);
            QCOMPARE(edit.SelLength(), selLength);
            QCOMPARE(edit.Text(), before);
            fault = RowFault(edit, 0, Sci(edit, QsciScintillaBase::SCI_GETLINECOUNT) - 1);
            QVERIFY2(fault.isEmpty(), qPrintable(u"text %1 at zoom %2: "_s.arg(t).arg(zoom) + fault));
        }
    }
}

// A store of more than 4 Mi units (written on several cores) whose lines are wider than the pane:
// each line goes in as rows inside the pane.
void TestExactTextEditWrap::largeStoreWrapsItsLines() {
    const QString line = Repeated(u"abc 日本語 def　"_s, 300).left(300) + u"\r\n"_s;
    const QString text = line.repeated((qsizetype{4} << 20) / line.size() + 2);
    QVERIFY(text.size() > qsizetype{4} << 20);
    ExactTextEdit edit;
    ShowPane(edit, text);
    QCOMPARE(edit.TextLength(), text.size());
    QCOMPARE(edit.LineCount(), LinesOf(text));
    QVERIFY2(Sci(edit, QsciScintillaBase::SCI_GETLINECOUNT) > 3 * edit.LineCount(),
             qPrintable(u"%1 rows for %2 lines"_s.arg(Sci(edit, QsciScintillaBase::SCI_GETLINECOUNT))
                            .arg(edit.LineCount())));
    const QString fault = RowFault(edit, 0, 40);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// A paragraph of thousands of rows (under a chunk of the store, which would start a row of its own):
// a Delete at its start moves every row's end. The rows on screen are full when the key returns and
// the rest follow in idle time; a key typed meanwhile further on is planned with them; then every
// row is full. Undo brings back the text, the rows and the caret as they were before the Delete, and
// redo as they were after it.
void TestExactTextEditWrap::longParagraphPlannedInIdleTime() {
    ExactTextEdit edit;
    ShowPane(edit, QString());
    QWidget* view = &ScintillaOf(edit);
    const QString text = Repeated(u"吾輩は猫である名前はまだ無い"_s, 70'000);
    edit.StoreText(text);
    QVERIFY2(ShortRow(edit).isEmpty(), qPrintable(ShortRow(edit)));
    const auto shown = [&] {
        const long length = Sci(edit, QsciScintillaBase::SCI_GETLENGTH);
        return QByteArray(
            reinterpret_cast<const char*>(Sci(edit, QsciScintillaBase::SCI_GETRANGEPOINTER, 0, length)),
            length);
    };
    edit.SetSelection(3, 0);
    SendKey(view, Qt::Key_Delete);
    QVERIFY(RowsPending(edit));
    QCOMPARE(edit.SelStart(), 3);
    // (RowFault moves the caret.)
    QVERIFY2(RowFault(edit, 0, 12).isEmpty(), qPrintable(RowFault(edit, 0, 12)));
    // A key in the rows still to plan.
    QString model = text;
    model.remove(3, 1);
    const int typedAt = int(model.size()) * 3 / 4;
    edit.SetSelection(typedAt, 0);
    SendKey(view, Qt::Key_A, Qt::NoModifier, u"日"_s);
    model.insert(typedAt, u'日');
    QTRY_VERIFY_WITH_TIMEOUT(!RowsPending(edit), 30'000);
    QCOMPARE(edit.Text(), model);
    QCOMPARE(edit.SelStart(), typedAt + 1);
    QVERIFY2(ShortRow(edit).isEmpty(), qPrintable(ShortRow(edit)));
    // Undo and redo of a Delete whose rows were planned in many idle steps.
    const QByteArray before = shown();
    edit.SetSelection(3, 0);
    SendKey(view, Qt::Key_Delete);
    QTRY_VERIFY_WITH_TIMEOUT(!RowsPending(edit), 30'000);
    const QByteArray after = shown();
    QVERIFY(after != before);
    SendKey(view, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(shown() == before);
    QCOMPARE(edit.Text(), model);
    // The caret where undoing the same Delete in a row of its own leaves it.
    ExactTextEdit oneRow;
    ShowPane(oneRow, model.left(20));
    oneRow.SetSelection(3, 0);
    SendKey(&ScintillaOf(oneRow), Qt::Key_Delete);
    SendKey(&ScintillaOf(oneRow), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit.SelStart(), oneRow.SelStart());
    QVERIFY(!RowsPending(edit));
    SendKey(view, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(shown() == after);
    QCOMPARE(edit.SelStart(), 3);
    QCOMPARE(edit.SelLength(), 0);
    QVERIFY(!RowsPending(edit));
}

QTEST_MAIN(TestExactTextEditWrap)
#include "test_exact_text_edit_wrap.moc"
