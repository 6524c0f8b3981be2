// Long lines in the exact text widget: Scintilla is handed them cut into display lines, and nothing
// that leaves the widget holds a cut. Where the cuts are planned; edits and moves around them, each
// against the same edit on a plain QString; and a seeded random sequence of edits on a pane holding
// long lines, compared with a QString after every step (TRINDLE_TEST_SEED=N replays a seed).
#include "pane/display_breaks.h"
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"
#include "tests/key_events.h"
#include "tests/logical_lines.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>
#include <random>

using trindle::platform::DisplayBreaks;
using trindle::platform::ExactTextEdit;
using trindle::testing::SendKey;

namespace {

// ScintillaOf has no using-declaration here: the compiler finds it through its argument's
// namespace, trindle::platform. Positions passed or returned are bytes of the document as
// Scintilla holds it, breaks included, whereas the pane's own methods count UTF-16 units of the
// text without them.
long Sci(const ExactTextEdit& edit, unsigned int msg, long w = 0, long l = 0) {
    return ScintillaOf(edit).SendScintilla(msg, static_cast<unsigned long>(w), l);
}

// Scintilla's document lines as they are shown.
long DisplayLines(const ExactTextEdit& edit) { return Sci(edit, QsciScintillaBase::SCI_GETLINECOUNT); }

// Every display line of the document is short enough. (A break that Scintilla joined to a CR before
// it shows in the line count.)
QString DisplayFault(const ExactTextEdit& edit) {
    const long lines = DisplayLines(edit);
    for (long line = 0; line < lines; ++line) {
        // SCI_GETLINEENDPOSITION stops before the line's end characters, so the length checked
        // leaves out the break or line end. It counts UTF-8 bytes: 日 weighs three and an emoji
        // four.
        const long start = Sci(edit, QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        const long end = Sci(edit, QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
        if (end - start > DisplayBreaks::kLongestLine)
            return QStringLiteral("display line %1 holds %2 bytes").arg(line).arg(end - start);
    }
    // An empty string means no fault. Callers test for that and print the string otherwise, so the
    // first line found too long is the one reported.
    return {};
}

// In a pane whose text has no LF, every LF is a break: the display lines that one ends hold at least
// a piece's bytes, as a text that went in whole is cut only where it must be.
QString ShortDisplayLine(const ExactTextEdit& edit) {
    const long lines = DisplayLines(edit);
    // The last display line is left out: no break ends it, and it may hold whatever is left over.
    for (long line = 0; line + 1 < lines; ++line) {
        const long start = Sci(edit, QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        const long end = Sci(edit, QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
        // This tells a break from a line end by its LF alone. A text with LFs of its own would
        // have its short lines reported, so call it only on runs such as LongRun makes.
        if (Sci(edit, QsciScintillaBase::SCI_GETCHARAT, end) == '\n' &&
            end - start < DisplayBreaks::kPieceBytes) {
            return QStringLiteral("display line %1 holds %2 bytes").arg(line).arg(end - start);
        }
    }
    return {};
}

// "ab…" of `n` units: ASCII, Japanese, a surrogate pair now and then (not often: measuring a colour
// emoji decodes its bitmap), no line breaks.
QString LongRun(int n, int salt = 0) {
    // The same `n` and `salt` give the same text each time, so tests call it again for the
    // expected value instead of keeping a copy. A different salt shifts the pattern, so that two
    // runs in one text differ.
    QString out;
    out.reserve(n + 2);
    // `i` counts characters while the loop ends on units. The pair goes in only where two units
    // still fit, so the result holds exactly `n`: LongRun(5) is 日bc日e, and in LongRun(6) the sixth
    // character, due to be the emoji, has one unit left and becomes f.
    for (int i = 0; out.size() < n; ++i) {
        const int k = (i + salt) % 17;
        if ((i + salt) % 101 == 5 && out.size() + 2 <= n)
            out += QString::fromUtf16(u"\U0001F600");
        else if (k % 3 == 0)
            out += QChar(u'日');
        else
            out += QChar(u'a' + (i + salt) % 26);
    }
    return out;
}

// The source of the random sequence: all its choices come from one engine, so adding, dropping or
// reordering a draw changes everything that follows for a given seed. The standard leaves the
// distribution's algorithm to the library, so a seed replays the same run only with the same
// standard library.
class Random {
public:
    explicit Random(quint32 seed) : engine_(seed) {}
    // Gives 0 to n - 1. With `n` of 1 or less it gives 0 and draws nothing from the engine, so a
    // range without a choice needs no check by the caller.
    int below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(engine_); }

    // Short texts of every kind of unit, now and then a run long enough to need cutting between two
    // of them.
    QString text() {
        // One text in eight carries a run of 1000 to 5999 units. The short texts around it put
        // line ends, NULs and pairs right beside text that has to be cut.
        if (below(8) == 0)
            return shortText() + LongRun(1000 + below(5000), below(100)) + shortText();
        return shortText();
    }

    // Joins 1 to 12 pieces, so the result is never empty; randomEdits relies on this when it
    // counts every paste as a change. A lone CR piece followed by a LF piece makes a CR LF pair
    // across two pieces.
    QString shortText() {
        static const char16_t* const pieces[] = {u"a", u"Z",  u" ",      u"\r",         u"\n", u"\r\n",
                                                 u"é", u"日", u"\u3000", u"\U0001F600", u"\t", u"\0"};
        QString out;
        const int count = below(12) + 1;
        for (int k = 0; k < count; ++k) {
            const char16_t* piece = pieces[below(int(std::size(pieces)))];
            // fromUtf16 without a length stops at the first NUL and would give an empty string for
            // that piece, so the NUL is built as a QChar.
            out += piece[0] == 0 ? QString(QChar(0)) : QString::fromUtf16(piece);
        }
        return out;
    }

private:
    std::mt19937 engine_;
};

// Units of the character that starts at `pos` (a CR LF pair and a surrogate pair are one).
int CharAt(const QString& text, int pos) {
    // Nothing starts at the end of the text, so a Right or Delete there is expected to move or
    // remove 0 units. In "a\r\nb" the results for positions 1, 3 and 4 are 2, 1 and 0.
    if (pos >= text.size())
        return 0;
    if (text.mid(pos, 2) == QStringLiteral("\r\n") ||
        (text[pos].isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate())) {
        return 2;
    }
    return 1;
}

// The mirror of CharAt, for Left and Backspace. In "a\r\nb" it gives 2 at position 3, where the
// whole CR LF stands before, and 1 at position 2, inside the pair; at position 0 it gives 0.
int CharBefore(const QString& text, int pos) {
    if (pos <= 0)
        return 0;
    if (pos >= 2 && (text.mid(pos - 2, 2) == QStringLiteral("\r\n") ||
                     (text[pos - 1].isLowSurrogate() && text[pos - 2].isHighSurrogate()))) {
        return 2;
    }
    return 1;
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot named with _data fills the rows
// for the slot it is named after. The first few slots check DisplayBreaks alone, on small byte
// strings; the others drive a whole pane. Each slot builds its own panes, and the clipboard is the
// one thing they share.
class TestExactTextEditBreaks : public QObject {
    Q_OBJECT
private slots:
    void plan_data();
    void plan();
    void copyWithout_data();
    void copyWithout();
    void copyWithoutOfNoBytes();
    void positionsAtEitherSideOfABreak();
    void storeCutsOnlyLongLines();
    void editsAndMovesAtABreak_data();
    void editsAndMovesAtABreak();
    void selectionAcrossBreaksCopiedAndCut();
    void pasteOverABreak();
    void inputMethodCommitAtABreak();
    void undoOfAStoreAndOfACut();
    void typingOnCutsAgain();
    void randomEdits();
};

void TestExactTextEditBreaks::plan_data() {
    QTest::addColumn<QByteArray>("text");
    // Cuts are byte offsets into the text as it was before any cut, so an earlier cut does not
    // shift a later one.
    QTest::addColumn<QList<qint64>>("cuts");
    // Lines of 10 bytes at most, pieces of 4.
    QTest::newRow("short line") << QByteArray("abcdefghij") << QList<qint64>{};
    // Eleven bytes are one over the limit and go into pieces of 4, 4 and 3. The ten bytes of the
    // row above still fit and are left whole.
    QTest::newRow("long line") << QByteArray("abcdefghijk") << QList<qint64>{4, 8};
    // The line holds 12 bytes, so a third piece would end at 12, exactly where the CR LF stands. A
    // cut there would leave an empty display line before the line end, and none is planned.
    QTest::newRow("no cut just before the line end")
        << QByteArray("abcdefghijkl\r\nxy") << QList<qint64>{4, 8};
    // The second line starts at byte 12, after the LF at 11, and pieces are counted afresh from
    // there: 12 + 4 is 16 and 16 + 4 is 20.
    QTest::newRow("each long line on its own")
        << QByteArray("abcdefghijk\nabcdefghijk") << QList<qint64>{4, 8, 16, 20};
    // Two lines of 9 bytes each fit. Were the CR taken for an ordinary byte, the 19 bytes would be
    // one line and would be cut.
    QTest::newRow("lone CR ends a line") << QByteArray("abcdefghi\rabcdefghi") << QList<qint64>{};
    // 日 is three bytes: a cut that would fall inside it moves to its end.
    QTest::newRow("at a character's start")
        << QByteArray("abc\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5xy") << QList<qint64>{6, 12};
    // The emoji fills bytes 3 to 6, so the cut due at 4 moves to 7 and the next is 7 + 4 = 11. The
    // literal is in two parts because d, e and f are hex digits and would otherwise be read as
    // part of the \x80 escape.
    QTest::newRow("four-byte character") << QByteArray("abc\xF0\x9F\x98\x80"
                                                       "defghij")
                                         << QList<qint64>{7, 11};
}

void TestExactTextEditBreaks::plan() {
    QFETCH(QByteArray, text);
    QFETCH(QList<qint64>, cuts);
    // The limits are passed in, so the rows can be a few bytes long and don't depend on the sizes
    // the pane uses.
    const std::vector<std::int64_t> planned = DisplayBreaks::Plan(text.constData(), text.size(), 10, 4);
    QCOMPARE(QList<qint64>(planned.begin(), planned.end()), cuts);
}

// A range of a document's bytes with its breaks left out, and where each break stood in what is left.
void TestExactTextEditBreaks::copyWithout_data() {
    QTest::addColumn<QByteArray>("document");
    // Breaks, `from` and `to` are positions in the whole document, and `to` is exclusive. The
    // expected offsets count from the start of the copied text, not of the document.
    QTest::addColumn<QList<qint64>>("breaks");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<qint64>>("offsets");
    const QByteArray doc("ab\ncd\ne");
    // The LF at 2 is not listed as a break, so it belongs to the text and is copied. Only the list
    // tells the two kinds apart.
    QTest::newRow("no breaks") << QByteArray("ab\ncd") << QList<qint64>{} << 0LL << 5LL
                               << QByteArray("ab\ncd") << QList<qint64>{};
    // The breaks at 2 and 5 become offsets 2 and 4: the second one moves down by one because the
    // first was left out before it.
    QTest::newRow("whole") << doc << QList<qint64>{2, 5} << 0LL << 7LL << QByteArray("abcde")
                           << QList<qint64>{2, 4};
    QTest::newRow("breaks before the range passed over")
        << doc << QList<qint64>{2, 5} << 3LL << 7LL << QByteArray("cde") << QList<qint64>{2};
    QTest::newRow("a break at the range's end stays out of it")
        << doc << QList<qint64>{2, 5} << 3LL << 5LL << QByteArray("cd") << QList<qint64>{};
    QTest::newRow("a break at the range's start")
        << doc << QList<qint64>{2, 5} << 2LL << 7LL << QByteArray("cde") << QList<qint64>{0, 2};
    // Once both LFs are gone they stood at the same place in the text, so the offset 2 is given
    // twice, once for each break.
    QTest::newRow("two breaks side by side") << QByteArray("ab\n\ncd") << QList<qint64>{2, 3} << 0LL << 6LL
                                             << QByteArray("abcd") << QList<qint64>{2, 2};
}

void TestExactTextEditBreaks::copyWithout() {
    QFETCH(QByteArray, document);
    QFETCH(QList<qint64>, breaks);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QByteArray, text);
    QFETCH(QList<qint64>, offsets);
    const std::vector<std::int64_t> positions(breaks.begin(), breaks.end());
    // The range's length is the most that can be written, as leaving breaks out only shortens it.
    // The rest keeps its '?' and is cut off by `written` before the comparison.
    QByteArray out(to - from, '?');
    std::vector<std::int64_t> at;
    // The pointer is to the range's first byte, while the positions after it stay document-wide.
    const std::int64_t written =
        DisplayBreaks::CopyWithout(document.constData() + from, from, to, positions, out.data(), &at);
    QCOMPARE(out.left(written), text);
    QCOMPARE(QList<qint64>(at.begin(), at.end()), offsets);
}

// An empty range, which Scintilla gives without a pointer, copies nothing (the sanitizers' build
// stops at a null pointer handed to memcpy).
void TestExactTextEditBreaks::copyWithoutOfNoBytes() {
    char out = '?';
    std::vector<std::int64_t> at;
    QCOMPARE(DisplayBreaks::CopyWithout(nullptr, 0, 0, {}, &out, &at), 0);
    QCOMPARE(out, '?');
    QVERIFY(at.empty());
}

// Every text position maps to the document position before any break that sits there, and back:
// a break at text position t comes after document position t + (breaks before it).
void TestExactTextEditBreaks::positionsAtEitherSideOfABreak() {
    const QByteArray text("abcdefghijk\nabcdefghijk");
    const std::vector<std::int64_t> cuts = DisplayBreaks::Plan(text.constData(), text.size(), 10, 4);
    QCOMPARE(cuts, (std::vector<std::int64_t>{4, 8, 16, 20}));
    std::vector<std::int64_t> offsets;
    // Each cut moves up by the number of breaks put in before it: 4, 8, 16 and 20 in the text
    // become 4, 9, 18 and 23 in the document.
    for (std::size_t k = 0; k < cuts.size(); ++k)
        offsets.push_back(cuts[k] + std::int64_t(k));
    DisplayBreaks breaks;
    // The 23 bytes of text and 4 breaks go in as one insertion of 27 bytes.
    breaks.Inserting(0, text.size() + std::int64_t(cuts.size()), DisplayBreaks::Origin::kUser, false,
                     offsets);
    QCOMPARE(breaks.Positions(), offsets);
    // The end of the text is a position too, hence <=. In that last round `pos` is 27, the
    // document's length, and the mapping of `pos + 1` must still go up by one.
    for (std::int64_t textPos = 0; textPos <= text.size(); ++textPos) {
        // The comparison is strict, so a break at `textPos` itself is not counted and the position
        // before it is chosen. Text position 4 gives document position 4, the break, and 5 gives
        // 6.
        const auto before =
            std::count_if(cuts.begin(), cuts.end(), [&](std::int64_t c) { return c < textPos; });
        const std::int64_t pos = breaks.DocPosOf(textPos);
        QCOMPARE(pos, textPos + before);
        QCOMPARE(breaks.TextPosOf(pos), textPos);
        // Stepping over a break leaves the text position where it is: document positions 4 and 5
        // both read as text position 4. Stepping over any other byte moves it on by one.
        QCOMPARE(breaks.TextPosOf(pos + 1) - textPos, std::int64_t(breaks.IsBreak(pos) ? 0 : 1));
    }
}

void TestExactTextEditBreaks::storeCutsOnlyLongLines() {
    ExactTextEdit edit;
    const QString text = LongRun(20000) + QStringLiteral("\r\nshort\nline\r") + LongRun(3000, 7);
    edit.StoreText(text);
    QCOMPARE(edit.Text(), text);
    QCOMPARE(edit.TextLength(), text.size());
    // The CR LF, the LF and the lone CR end one line each, which with the last run makes four. The
    // breaks put into the two runs must not add to this.
    QCOMPARE(edit.LineCount(), 4);
    // The two units of the CR LF are not counted as characters; the lone LF and the lone CR are.
    QCOMPARE(edit.CountChars(), text.size() - 2);
    QVERIFY(DisplayLines(edit) > 20);
    QVERIFY2(DisplayFault(edit).isEmpty(), qPrintable(DisplayFault(edit)));
    // The same text pasted into an empty pane, then a character typed at its start.
    ExactTextEdit pasted;
    // This text has no line ends, so ShortDisplayLine can be used on it. The typed letter
    // lengthens the first display line, and cutting that again must not leave a needlessly short
    // piece.
    pasted.ReplaceSelection(LongRun(20000));
    pasted.SetSelection(0, 0);
    SendKey(&ScintillaOf(pasted), Qt::Key_A, Qt::NoModifier, QStringLiteral("A"));
    QCOMPARE(pasted.Text(), QStringLiteral("A") + LongRun(20000));
    QVERIFY2(ShortDisplayLine(pasted).isEmpty(), qPrintable(ShortDisplayLine(pasted)));
    QVERIFY2(DisplayFault(pasted).isEmpty(), qPrintable(DisplayFault(pasted)));
    // A short text stored over a long one must leave no break of the old text behind: the two
    // display lines come from the CR LF alone.
    edit.StoreText(QStringLiteral("a\r\nb"));
    QCOMPARE(DisplayLines(edit), 2);
    QCOMPARE(edit.Text(), QStringLiteral("a\r\nb"));
}

// Each row puts the caret at a break of one long line (at the end of a display line, or at the
// start of the next) and sends one key; the text and the selection must come out as the same edit
// or move gives on the plain string.
void TestExactTextEditBreaks::editsAndMovesAtABreak_data() {
    QTest::addColumn<bool>("atLineStart");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("textDelta");  // units removed (-) or added (+) before the break
    QTest::addColumn<int>("caretDelta"); // where the caret ends, against the break
    QTest::addColumn<int>("selLength");
    // Both sides of a break are the same text position, so each key has the same expected result
    // in its two rows.
    for (const bool start : {false, true}) {
        const char* side = start ? "at a display line's start" : "at a display line's end";
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(
                QStringLiteral("%1, %2").arg(QString::fromLatin1(name), QString::fromLatin1(side))));
        };
        row("type") << start << int(Qt::Key_X) << int(Qt::NoModifier) << QStringLiteral("x") << 1 << 1 << 0;
        row("Backspace") << start << int(Qt::Key_Backspace) << int(Qt::NoModifier) << QString() << -1 << -1
                         << 0;
        row("Delete") << start << int(Qt::Key_Delete) << int(Qt::NoModifier) << QString() << 0 << 0 << 0;
        row("Left") << start << int(Qt::Key_Left) << int(Qt::NoModifier) << QString() << 0 << -1 << 0;
        row("Right") << start << int(Qt::Key_Right) << int(Qt::NoModifier) << QString() << 0 << 1 << 0;
        row("Shift+Left") << start << int(Qt::Key_Left) << int(Qt::ShiftModifier) << QString() << 0 << -1
                          << 1;
        row("Shift+Right") << start << int(Qt::Key_Right) << int(Qt::ShiftModifier) << QString() << 0 << 0
                           << 1;
    }
}

void TestExactTextEditBreaks::editsAndMovesAtABreak() {
    QFETCH(bool, atLineStart);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, typed);
    QFETCH(int, textDelta);
    QFETCH(int, caretDelta);
    QFETCH(int, selLength);
    QString text = LongRun(6000);
    ExactTextEdit edit;
    edit.StoreText(text);
    // The first break, and the caret on the chosen side of it.
    const long line1 = Sci(edit, QsciScintillaBase::SCI_POSITIONFROMLINE, 1);
    // The caret is set through Scintilla because a text position can't say which side of the break
    // is meant. The run has no line ends of its own, so the byte before `line1` is the break, and
    // `line1 - 1` is the end of the first display line.
    Sci(edit, QsciScintillaBase::SCI_SETEMPTYSELECTION, atLineStart ? line1 : line1 - 1);
    const int at = edit.SelStart();
    // Backspace and Left need a character before the caret; at 0 they would do nothing and the row
    // would prove nothing.
    QVERIFY(at > 0);
    SendKey(&ScintillaOf(edit), key, Qt::KeyboardModifiers(modifiers), typed);
    // The plain string's edit.
    if (key == Qt::Key_X)
        text.insert(at, typed);
    else if (key == Qt::Key_Backspace)
        text.remove(at - CharBefore(text, at), CharBefore(text, at));
    else if (key == Qt::Key_Delete)
        text.remove(at, CharAt(text, at));
    QCOMPARE(edit.Text(), text);
    QCOMPARE(edit.TextLength(), text.size());
    // The run is one logical line, however many display lines it is cut into.
    QCOMPARE(edit.LineCount(), 1);
    Q_UNUSED(textDelta);
    const int caret = edit.SelStart() + (caretDelta < 0 || selLength == 0 ? 0 : edit.SelLength());
    const int expected = caretDelta < 0   ? at - CharBefore(text, at)
                         : caretDelta > 0 ? at + CharAt(text, at)
                         : selLength > 0  ? at + CharAt(text, at)
                                          : at;
    if (key == Qt::Key_Right && selLength > 0) {
        // The selection starts at its lower end whichever way it was made. Shift+Right therefore
        // leaves the start at `at`, while Shift+Left in the next branch moves the start and ends
        // at `at`.
        QCOMPARE(edit.SelStart(), at);
        QCOMPARE(edit.SelLength(), CharAt(text, at));
    } else if (key == Qt::Key_Left && selLength > 0) {
        QCOMPARE(edit.SelStart(), expected);
        QCOMPARE(edit.SelLength(), at - expected);
    } else {
        QCOMPARE(edit.SelLength(), 0);
        QCOMPARE(caret, key == Qt::Key_X ? at + 1 : expected);
    }
    QVERIFY2(DisplayFault(edit).isEmpty(), qPrintable(DisplayFault(edit)));
}

void TestExactTextEditBreaks::selectionAcrossBreaksCopiedAndCut() {
    QString text = LongRun(9000, 3);
    ExactTextEdit edit;
    edit.StoreText(text);
    // Makes sure that the selection from 100 to 7100 really runs over several breaks.
    QVERIFY(DisplayLines(edit) >= 5);
    edit.SetSelection(100, 7000);
    QCOMPARE(edit.SelStart(), 100);
    QCOMPARE(edit.SelLength(), 7000);
    QCOMPARE(edit.SelText(), text.mid(100, 7000));
    edit.copy();
    // The clipboard must hold the text without the breaks the selection ran across.
    QCOMPARE(QGuiApplication::clipboard()->text(), text.mid(100, 7000));
    edit.cut();
    text.remove(100, 7000);
    QCOMPARE(edit.Text(), text);
    QCOMPARE(edit.TextLength(), text.size());
    QVERIFY2(DisplayFault(edit).isEmpty(), qPrintable(DisplayFault(edit)));
    // One undo must bring back the whole cut, together with any change it made to the breaks.
    edit.undo();
    QCOMPARE(edit.Text(), LongRun(9000, 3));
}

void TestExactTextEditBreaks::pasteOverABreak() {
    QString text = LongRun(5000, 1);
    ExactTextEdit edit;
    edit.StoreText(text);
    Sci(edit, QsciScintillaBase::SCI_SETEMPTYSELECTION,
        Sci(edit, QsciScintillaBase::SCI_POSITIONFROMLINE, 1));
    const int at = edit.SelStart();
    // Three units on each side of the break, so the paste has to replace the break along with the
    // text around it.
    edit.SetSelection(at - 3, 6);
    // The selection is read back, as SetSelection may move an end that falls inside a surrogate
    // pair; the plain string must replace the range that was really selected.
    const int start = edit.SelStart();
    const int length = edit.SelLength();
    QCOMPARE(length, 6);
    // The CR LF makes a second logical line, and the long run after it needs cuts of its own
    // within the pasted text.
    const QString pasted = QStringLiteral("P\r\nQ") + LongRun(4000, 9);
    QGuiApplication::clipboard()->setText(pasted);
    edit.paste();
    text.replace(start, length, pasted);
    QCOMPARE(edit.Text(), text);
    QCOMPARE(edit.SelStart(), start + pasted.size());
    QCOMPARE(edit.LineCount(), 2);
    QVERIFY2(DisplayFault(edit).isEmpty(), qPrintable(DisplayFault(edit)));
}

void TestExactTextEditBreaks::inputMethodCommitAtABreak() {
    QString text = LongRun(5000, 2);
    ExactTextEdit edit;
    edit.StoreText(text);
    const long line1 = Sci(edit, QsciScintillaBase::SCI_POSITIONFROMLINE, 1);
    Sci(edit, QsciScintillaBase::SCI_SETEMPTYSELECTION, line1);
    const int at = edit.SelStart();
    // Composing text is shown first, so that the commit has something to take away: にほん must not
    // remain in the text.
    QInputMethodEvent compose(QStringLiteral("にほん"), {});
    QCoreApplication::sendEvent(&ScintillaOf(edit), &compose);
    QInputMethodEvent commit;
    // The caret is at a display line's start, so the replaced unit lies on the other side of the
    // break.
    commit.setCommitString(QStringLiteral("日本"), -1, 1); // replaces the unit before the caret
    QCoreApplication::sendEvent(&ScintillaOf(edit), &commit);
    text.replace(at - 1, 1, QStringLiteral("日本"));
    QCOMPARE(edit.Text(), text);
    // One unit goes and two come in from `at - 1`, which leaves the caret at `at - 1 + 2`.
    QCOMPARE(edit.SelStart(), at + 1);
    QVERIFY2(DisplayFault(edit).isEmpty(), qPrintable(DisplayFault(edit)));
}

void TestExactTextEditBreaks::undoOfAStoreAndOfACut() {
    const QString first = LongRun(7000, 4) + QStringLiteral("\r\n") + LongRun(2500, 5);
    const QString second = QStringLiteral("x\n") + LongRun(12000, 6);
    ExactTextEdit edit;
    edit.StoreText(first);
    edit.StoreText(second);
    QCOMPARE(edit.Text(), second);
    // The undo has to bring back the breaks of the first text along with its bytes. Breaks left
    // from the second would show in Text(), the line count or the length.
    edit.undo();
    QCOMPARE(edit.Text(), first);
    QCOMPARE(edit.LineCount(), 2);
    QCOMPARE(edit.TextLength(), first.size());
    QVERIFY2(DisplayFault(edit).isEmpty(), qPrintable(DisplayFault(edit)));
    edit.redo();
    QCOMPARE(edit.Text(), second);
    QCOMPARE(edit.LineCount(), 2);
    // The search lock's revert, over edits that cut display lines again.
    edit.MarkRevertPoint();
    edit.SetSelection(10, 0);
    edit.ReplaceSelection(LongRun(3000, 8));
    edit.SetSelection(5000, 2000);
    SendKey(&ScintillaOf(edit), Qt::Key_Backspace);
    // Guards the check of the revert: had the edits changed nothing, it would pass without doing
    // anything.
    QVERIFY(edit.Text() != second);
    QVERIFY(edit.RevertToMark());
    QCOMPARE(edit.Text(), second);
    QCOMPARE(edit.TextLength(), second.size());
    QVERIFY2(DisplayFault(edit).isEmpty(), qPrintable(DisplayFault(edit)));
}

// Typing on at one place grows its display line until it is cut again; undo by key takes back the
// typing, not the cut alone.
void TestExactTextEditBreaks::typingOnCutsAgain() {
    QString text = LongRun(4000, 11);
    ExactTextEdit edit;
    edit.StoreText(text);
    const long before = DisplayLines(edit);
    edit.SetSelection(1500, 0);
    // Each key is an event of its own, so the line grows one byte at a time and passes the limit
    // in the middle of the typing.
    for (int i = 0; i < 1200; ++i)
        SendKey(&ScintillaOf(edit), Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    text.insert(1500, QString(1200, u'q'));
    QCOMPARE(edit.Text(), text);
    QVERIFY(DisplayLines(edit) > before);
    QVERIFY2(DisplayFault(edit).isEmpty(), qPrintable(DisplayFault(edit)));
    // One undo for each key typed. If cutting again took a step of its own, some of the q's would
    // be left; if an undo took back more than one key, the later ones would reach the store and
    // empty the pane.
    for (int i = 0; i < 1200; ++i)
        SendKey(&ScintillaOf(edit), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit.Text(), LongRun(4000, 11));
    QCOMPARE(edit.TextLength(), 4000);
}

// Every step makes one edit or move on the pane and the same one on `model`, a plain string, then
// compares the two. `undo` and `redo` hold the texts the pane should return to, so the history is
// checked as well.
void TestExactTextEditBreaks::randomEdits() {
    const QByteArray fixed = qgetenv("TRINDLE_TEST_SEED");
    // The seed is logged before the first step, so a failing run can be repeated even when the
    // seed was drawn at random.
    const quint32 seed = fixed.isEmpty() ? std::random_device{}() : fixed.toUInt();
    qInfo("seed %u (replay with TRINDLE_TEST_SEED=%u)", seed, seed);
    Random random(seed);
    ExactTextEdit edit;
    QString model =
        LongRun(8000, 1) + QStringLiteral("\r\n") + LongRun(300) + QStringLiteral("\n") + LongRun(5000, 2);
    edit.StoreText(model);
    // The store is the history's one step: undoing it empties the pane.
    std::vector<QString> undo{QString()};
    std::vector<QString> redo;
    int selStart = 0;
    int selLength = 0;
    // Gives any position from 0 to the end, moved back by one when it falls inside a surrogate
    // pair or a CR LF, since the caret is expected to stand only between whole characters.
    const auto randomPos = [&] {
        int pos = random.below(int(model.size()) + 1);
        if (pos > 0 && pos < model.size() && model[pos].isLowSurrogate() &&
            model[pos - 1].isHighSurrogate()) {
            --pos;
        }
        if (pos > 0 && pos < model.size() && model[pos] == u'\n' && model[pos - 1] == u'\r')
            --pos;
        return pos;
    };
    // Records one change. The text before it goes on the undo stack, so `model` must still be the
    // old text when this is called. A new edit also ends whatever could be redone.
    const auto edited = [&](const QString& after) {
        undo.push_back(model);
        redo.clear();
        model = after;
    };
    for (int step = 0; step < 600; ++step) {
        // Of the twelve kinds, 0 to 5 work at a caret or selection, 6 and 7 undo and 8 redoes.
        // Kind 9 stores a new text one time in four; the rest of 9, and 10 and 11, paste a long
        // run, which keeps the text long enough to be cut.
        const int kind = random.below(12);
        QString what;
        if (kind <= 5) { // the caret or a selection somewhere, most often next to a break
            int pos = randomPos();
            if (random.below(2) == 0 &&
                ScintillaOf(edit).SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) > 1) {
                // Any display line but the first, which has no break before it. Taking 0 or 1 from
                // its start puts the caret on either side of what ends the line before.
                const long line = 1 + random.below(int(DisplayLines(edit)) - 1);
                Sci(edit, QsciScintillaBase::SCI_SETEMPTYSELECTION,
                    Sci(edit, QsciScintillaBase::SCI_POSITIONFROMLINE, line) - random.below(2));
                pos = edit.SelStart();
            }
            // Two times in three there is only a caret. Otherwise the selection is up to 2999
            // units long and stops at the end of the text.
            const int length =
                random.below(3) == 0 ? std::min<int>(random.below(3000), int(model.size()) - pos) : 0;
            edit.SetSelection(pos, length);
            selStart = edit.SelStart();
            selLength = edit.SelLength();
            QCOMPARE(selStart, pos);
            // An end that falls inside a pair may be moved by one unit, so the length may differ
            // by one. The model's edits use the values read back, not those asked for.
            QVERIFY(selLength <= length + 1 && selLength >= length - 1);
            const QString after = model.left(selStart) + model.mid(selStart + selLength);
            switch (kind) {
            case 0: {
                what = QStringLiteral("type");
                SendKey(&ScintillaOf(edit), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                edited(model.left(selStart) + QStringLiteral("x") + model.mid(selStart + selLength));
                break;
            }
            case 1: {
                what = QStringLiteral("Backspace");
                SendKey(&ScintillaOf(edit), Qt::Key_Backspace);
                // At the start of the text with nothing selected, Backspace changes nothing. No
                // step is recorded then, as the pane's history must not gain one either.
                if (selLength > 0) {
                    edited(after);
                } else if (selStart > 0) {
                    const int n = CharBefore(model, selStart);
                    edited(model.left(selStart - n) + model.mid(selStart));
                }
                break;
            }
            case 2: {
                what = QStringLiteral("Delete");
                SendKey(&ScintillaOf(edit), Qt::Key_Delete);
                if (selLength > 0)
                    edited(after);
                else if (selStart < model.size())
                    edited(model.left(selStart) + model.mid(selStart + CharAt(model, selStart)));
                break;
            }
            case 3: {
                what = QStringLiteral("paste");
                const QString text = random.text();
                edit.ReplaceSelection(text);
                edited(model.left(selStart) + text + model.mid(selStart + selLength));
                QCOMPARE(edit.SelStart(), selStart + text.size());
                break;
            }
            case 4: {
                what = QStringLiteral("cut");
                edit.cut();
                // A cut without a selection leaves the text, and so the model and its history, as
                // they were.
                if (selLength > 0) {
                    QCOMPARE(QGuiApplication::clipboard()->text(), model.mid(selStart, selLength));
                    edited(after);
                }
                break;
            }
            default: {
                what = QStringLiteral("move");
                // With a selection no key is sent, and the step only checks the selection just
                // made.
                if (selLength > 0)
                    break;
                const bool right = random.below(2) == 0;
                const bool shift = random.below(2) == 0;
                SendKey(&ScintillaOf(edit), right ? Qt::Key_Right : Qt::Key_Left,
                        shift ? Qt::ShiftModifier : Qt::NoModifier);
                // Negative for Left, and 0 at either end of the text, where the caret has to stay.
                const int units = right ? CharAt(model, selStart) : -CharBefore(model, selStart);
                const int to = selStart + units;
                if (shift) {
                    QCOMPARE(edit.SelStart(), std::min(selStart, to));
                    QCOMPARE(edit.SelLength(), std::abs(units));
                } else {
                    QCOMPARE(edit.SelStart(), to);
                    QCOMPARE(edit.SelLength(), 0);
                }
                break;
            }
            }
        } else if (kind <= 7) {
            what = QStringLiteral("undo");
            if (random.below(2) == 0)
                SendKey(&ScintillaOf(edit), Qt::Key_Z, Qt::ControlModifier);
            else
                edit.undo();
            // With no steps left, the pane's undo must do nothing, and the model stays as it is.
            if (!undo.empty()) {
                redo.push_back(model);
                model = undo.back();
                undo.pop_back();
            }
        } else if (kind == 8) {
            what = QStringLiteral("redo");
            edit.redo();
            if (!redo.empty()) {
                undo.push_back(model);
                model = redo.back();
                redo.pop_back();
            }
        } else if (kind == 9 && random.below(4) == 0) {
            what = QStringLiteral("store");
            QString text;
            for (int k = random.below(4) + 1; k > 0; --k)
                text += random.text();
            edit.StoreText(text);
            // A store replaces the whole history by one step that leads back to the text before
            // it. This has to come before `model` takes the new text.
            undo = {model};
            redo.clear();
            model = text;
        } else {
            what = QStringLiteral("long paste");
            edit.SetSelection(randomPos(), 0);
            const int at = edit.SelStart();
            // The step number as salt gives runs from different steps different patterns, so a
            // piece that ends up in the wrong place shows.
            const QString text = LongRun(2000 + random.below(3000), step);
            edit.ReplaceSelection(text);
            edited(model.left(at) + text + model.mid(at));
        }
        const QString where = QStringLiteral("step %1 (%2), seed %3").arg(step).arg(what).arg(seed);
        // These checks carry the step, the kind of edit and the seed in their message, which a
        // plain comparison would not show.
        QVERIFY2(edit.Text() == model, qPrintable(where));
        QVERIFY2(edit.TextLength() == model.size(), qPrintable(where));
        // Both units of each CR LF are left out of the count; a lone CR or LF counts as a
        // character.
        QVERIFY2(edit.CountChars() == model.size() - 2 * model.count(QStringLiteral("\r\n")),
                 qPrintable(where));
        QVERIFY2(edit.LineCount() == LinesOf(model), qPrintable(where));
        QVERIFY2(edit.SelStart() + edit.SelLength() <= model.size(), qPrintable(where));
        // Whatever the step left selected must read the same as that range of the plain string, so
        // a break inside the selection would show here.
        QVERIFY2(edit.SelText() == model.mid(edit.SelStart(), edit.SelLength()), qPrintable(where));
        const QString fault = DisplayFault(edit);
        QVERIFY2(fault.isEmpty(), qPrintable(where + QStringLiteral(": ") + fault));
    }
}

// Gives the program its main, with the QApplication that the widgets need. The class stands in a
// .cpp file with Q_OBJECT, so moc's output has to be included after it, or its meta-object would
// not be defined.
QTEST_MAIN(TestExactTextEditBreaks)
#include "test_display_breaks.moc"
