// The pane's keys are a text box's keys, and a row's end changes none of them: each key or click
// over a row's end goes to a wrapped pane and to a pane that does not wrap, holding the same text
// with the same caret, and the two must end with the same text, line count and selection. Keys of
// Scintilla's own that no text box has (case change, duplicate, line delete, transpose, ...) do
// nothing at all, and the menu key asks for the context menu at the caret.
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"
#include "pane/pane_keys.h"
#include "tests/key_events.h"
#include "tests/pane/shown_pane.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <utility>

using namespace Qt::Literals::StringLiterals;
using trindle::platform::ExactTextEdit;
using trindle::testing::Sci;
using trindle::testing::SendKey;
using trindle::testing::ShowPane;

namespace {

// Characters of `c` a wrapped pane's first row holds.
int RowLength(const QString& c) {
    ExactTextEdit edit;
    ShowPane(edit, c.repeated(400), true);
    const long end = Sci(edit, QsciScintillaBase::SCI_GETLINEENDPOSITION, 0);
    Sci(edit, QsciScintillaBase::SCI_SETEMPTYSELECTION, end);
    return edit.SelStart() / int(c.size());
}

// One step of a case: a key, or a double click on the character at a text offset, which may drag on
// to the character at another before the button goes up.
struct Step {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    int doubleClickAt = -1;
    int dragTo = -1;
};
Step Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    return {key, modifiers, text, -1, -1};
}
Step DoubleClick(int at, int dragTo = -1) { return {0, Qt::NoModifier, {}, at, dragTo}; }

void Perform(ExactTextEdit& edit, const Step& step) {
    QWidget* view = &ScintillaOf(edit);
    if (step.doubleClickAt < 0) {
        SendKey(view, step.key, step.modifiers, step.text);
        return;
    }
    // The character in view, and the middle of it as the pane shows it.
    edit.SetSelection(step.doubleClickAt, 0);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(view)->textInterface();
    QWidget* viewport = ScintillaOf(edit).viewport();
    const auto middle = [&](int offset) {
        return viewport->mapFromGlobal(text->characterRect(offset).center());
    };
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    const QPoint at = middle(step.doubleClickAt);
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    QPoint last = at;
    if (step.dragTo >= 0) {
        last = middle(step.dragTo);
        send(QEvent::MouseMove, last, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, last, Qt::NoButton);
}

QString State(const ExactTextEdit& edit) {
    return u"%1 lines, selection %2+%3"_s.arg(edit.LineCount()).arg(edit.SelStart()).arg(edit.SelLength());
}

// The pane's text around a row's end, built from the measured length of a row. Rows break between
// words, so the line starts with a word longer than a row, which is cut where the row is full: row 0
// ends inside "WONDERFUL" (after "WON"); row 1 holds "DERFUL day " and the b's up to the row's end,
// the space after them hanging on it, so that it ends between "bbb " and "spaced". The text's second
// line starts with spaces. In Japanese, where a row may end between two characters, row 0 ends
// inside the word "日本語の文章です" (after "日本語").
struct Texts {
    int row = 0;
    QString latin;
    int row2 = 0; // where row 2 starts
    int secondLine = 0;
    int japaneseRow = 0;
    QString japanese;
};

const Texts& TheTexts() {
    static const Texts texts = [] {
        Texts t;
        t.row = RowLength(u"A"_s);
        t.latin = u"A"_s.repeated(t.row - 3) + u"WON"_s + u"DERFUL day "_s + u"b"_s.repeated(t.row - 11) +
                  u" spaced start "_s + u"c"_s.repeated(t.row - 14) + u" tail of the line\r\n"_s;
        t.row2 = 2 * t.row + 1;
        t.secondLine = int(t.latin.size());
        t.latin += u"   second line"_s;
        t.japaneseRow = RowLength(u"吾"_s);
        t.japanese = u"吾"_s.repeated(t.japaneseRow - 4) + u"。日本語"_s + u"の文章です。"_s +
                     u"吾"_s.repeated(t.japaneseRow - 6) + u"おわり\r\n二行目"_s;
        return t;
    }();
    return texts;
}

// Where a wrapped pane holding `text` ends row `row`, in the text.
int RowEnd(const QString& text, long row) {
    ExactTextEdit edit;
    ShowPane(edit, text, true);
    Sci(edit, QsciScintillaBase::SCI_SETEMPTYSELECTION,
        Sci(edit, QsciScintillaBase::SCI_GETLINEENDPOSITION, row));
    return edit.SelStart();
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestExactTextEditKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameInAWrappedPane_data();
    void sameInAWrappedPane();
    void homeGoesToTheRowStart();
    void keysOfNoTextBoxDoNothing();
    void menuKeyAsksForTheMenuAtTheCaret();
};

// The texts are what they mean to be: the rows end where they were built to.
void TestExactTextEditKeys::initTestCase() {
    const Texts& t = TheTexts();
    QVERIFY(t.row > 20 && t.japaneseRow > 10);
    QCOMPARE(RowEnd(t.latin, 0), t.row);
    QCOMPARE(RowEnd(t.latin, 1), t.row2);
    QCOMPARE(RowEnd(t.japanese, 0), t.japaneseRow);
    QVERIFY(t.latin.toUtf8().size() < 2048); // the pane that does not wrap has no break at all
}

void TestExactTextEditKeys::sameInAWrappedPane_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<Step>>("steps");
    const Texts& t = TheTexts();
    const int won = t.row - 3; // "WON" ends row 0, "DERFUL" starts row 1
    const int end = t.row;
    const int wonderful = 9;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const auto add = [](const char* name, const QString& text, int start, int length, QList<Step> steps) {
        QTest::newRow(name) << text << start << length << steps;
    };
    const QString& latin = t.latin;
    add("Ctrl+U over a selection across the row's end", latin, won, wonderful,
        {Key(Qt::Key_U, ctrl, u"\x15"_s)});
    add("Ctrl+Shift+U over a selection across the row's end", latin, t.row2 - 3, 7,
        {Key(Qt::Key_U, ctrlShift, u"\x15"_s)});
    add("Ctrl+D over a selection across the row's end", latin, won, wonderful,
        {Key(Qt::Key_D, ctrl, u"\x04"_s)});
    add("Ctrl+D with the caret on a row", latin, end + 2, 0, {Key(Qt::Key_D, ctrl, u"\x04"_s)});
    add("Ctrl+Shift+L on a row", latin, end + 2, 0, {Key(Qt::Key_L, ctrlShift, u"\x0c"_s)});
    add("Ctrl+T on the second row", latin, end + 2, 0, {Key(Qt::Key_T, ctrl, u"\x14"_s)});
    add("double click before the row's end", latin, 0, 0, {DoubleClick(won + 1)});
    add("double click after the row's end", latin, 0, 0, {DoubleClick(end + 2)});
    add("double click before the row's end, drag back", latin, 0, 0, {DoubleClick(won + 1, won - 6)});
    add("double click after the row's end, drag on", latin, 0, 0, {DoubleClick(end + 2, end + 8)});
    add("Ctrl+Right before the row's end", latin, won + 1, 0, {Key(Qt::Key_Right, ctrl)});
    add("Ctrl+Left after the row's end", latin, end + 3, 0, {Key(Qt::Key_Left, ctrl)});
    add("Ctrl+Shift+Right before the row's end", latin, won + 1, 0, {Key(Qt::Key_Right, ctrlShift)});
    add("Ctrl+Shift+Left after the row's end", latin, end + 3, 0, {Key(Qt::Key_Left, ctrlShift)});
    add("Ctrl+Delete before the row's end", latin, won + 1, 0, {Key(Qt::Key_Delete, ctrl)});
    add("Ctrl+Backspace after the row's end", latin, end + 3, 0, {Key(Qt::Key_Backspace, ctrl)});
    add("overtype at the row's end", latin, end, 0,
        {Key(Qt::Key_Insert), Key(Qt::Key_X, Qt::NoModifier, u"x"_s),
         Key(Qt::Key_Y, Qt::NoModifier, u"y"_s)});
    add("typing pushes the row on, undo, redo", latin, won, 0,
        {Key(Qt::Key_Q, Qt::NoModifier, u"Q"_s), Key(Qt::Key_Z, ctrl), Key(Qt::Key_Y, ctrl)});
    const QString& japanese = t.japanese;
    const int nihon = t.japaneseRow - 3; // "日本語" ends row 0, "の文章です" starts row 1
    const int jend = t.japaneseRow;
    add("Japanese, double click before the row's end", japanese, 0, 0, {DoubleClick(nihon + 1)});
    add("Japanese, double click after the row's end", japanese, 0, 0, {DoubleClick(jend + 2)});
    add("Japanese, Ctrl+Right before the row's end", japanese, nihon, 0, {Key(Qt::Key_Right, ctrl)});
    add("Japanese, Ctrl+Left after the row's end", japanese, jend + 3, 0, {Key(Qt::Key_Left, ctrl)});
    add("Japanese, Ctrl+Backspace after the row's end", japanese, jend + 3, 0,
        {Key(Qt::Key_Backspace, ctrl)});
    add("Japanese, Ctrl+Delete before the row's end", japanese, nihon + 1, 0, {Key(Qt::Key_Delete, ctrl)});
}

void TestExactTextEditKeys::sameInAWrappedPane() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QList<Step>, steps);
    ExactTextEdit wrapped;
    ExactTextEdit plain;
    ShowPane(wrapped, text, true);
    ShowPane(plain, text, false);
    QVERIFY(Sci(wrapped, QsciScintillaBase::SCI_GETLINECOUNT) > wrapped.LineCount());
    QCOMPARE(Sci(plain, QsciScintillaBase::SCI_GETLINECOUNT), long(plain.LineCount()));
    for (ExactTextEdit* edit : {&wrapped, &plain}) {
        edit->SetSelection(start, length);
        for (const Step& step : steps)
            Perform(*edit, step);
    }
    QCOMPARE(wrapped.Text(), plain.Text());
    QCOMPARE(State(wrapped), State(plain));
}

// Home goes to the start of the row the caret is on, as End goes to its end, and Shift+Home selects
// to there; on a line that starts with spaces it goes to the line's very start, not past the spaces.
void TestExactTextEditKeys::homeGoesToTheRowStart() {
    const Texts& t = TheTexts();
    ExactTextEdit edit;
    ShowPane(edit, t.latin, true);
    for (const auto& [rowStart, row] : {std::pair{t.row2, 2L}, std::pair{t.secondLine, -1L}}) {
        edit.SetSelection(rowStart + 5, 0);
        SendKey(&ScintillaOf(edit), Qt::Key_Home);
        QCOMPARE(edit.SelStart(), rowStart);
        if (row >= 0)
            QCOMPARE(Sci(edit, QsciScintillaBase::SCI_LINEFROMPOSITION,
                         Sci(edit, QsciScintillaBase::SCI_GETCURRENTPOS)),
                     row);
        edit.SetSelection(rowStart + 5, 0);
        SendKey(&ScintillaOf(edit), Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(edit.SelStart(), rowStart);
        QCOMPARE(edit.SelLength(), 5);
    }
}

// Every key that Scintilla's stock key map binds and the pane's table does not leaves the text and
// the selection (across a row's end) as they were, whatever command it is bound to now or after an
// upgrade.
void TestExactTextEditKeys::keysOfNoTextBoxDoNothing() {
    const Texts& t = TheTexts();
    QsciScintilla stock;
    // Each stock binding as a key code and its modifiers.
    QList<QPair<int, Qt::KeyboardModifiers>> keys;
    for (QsciCommand* command : stock.standardCommands()->commands()) {
        for (const int bound : {command->key(), command->alternateKey()}) {
            const QKeyCombination combination = QKeyCombination::fromCombined(bound);
            const int key = int(combination.key());
            if (bound != 0 &&
                trindle::platform::FindPaneKey(key, combination.keyboardModifiers()) == nullptr) {
                keys.append({key, combination.keyboardModifiers()});
            }
        }
    }
    QVERIFY(keys.size() > 20);
    ExactTextEdit edit;
    ShowPane(edit, t.latin, true);
    for (const auto& [key, modifiers] : keys) {
        const QString name = QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString();
        edit.SetSelection(t.row - 3, 9);
        SendKey(&ScintillaOf(edit), key, modifiers);
        QVERIFY2(edit.Text() == t.latin, qPrintable(name));
        QVERIFY2(edit.SelStart() == t.row - 3 && edit.SelLength() == 9,
                 qPrintable(name + u": "_s + State(edit)));
    }
}

// The menu key and Shift+F10 ask for the context menu just below the caret, inside the pane.
void TestExactTextEditKeys::menuKeyAsksForTheMenuAtTheCaret() {
    const Texts& t = TheTexts();
    ExactTextEdit edit;
    ShowPane(edit, t.latin, true);
    QSignalSpy asked(&edit, &ExactTextEdit::menuKeyPressed);
    QAccessibleTextInterface* text =
        QAccessible::queryAccessibleInterface(&ScintillaOf(edit))->textInterface();
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        asked.clear();
        edit.SetSelection(t.row + 5, 0);
        SendKey(&ScintillaOf(edit), key, modifiers);
        QCOMPARE(asked.count(), 1);
        const QPoint at = asked.at(0).at(0).toPoint();
        const QRect caret = text->characterRect(t.row + 5);
        QVERIFY2(qAbs(at.x() - caret.left()) <= 2 && at.y() >= caret.bottom() - 1 &&
                     at.y() <= caret.bottom() + 3,
                 qPrintable(u"asked at %1,%2 for a caret at %3,%4"_s.arg(at.x())
                                .arg(at.y())
                                .arg(caret.left())
                                .arg(caret.bottom())));
    }
}

QTEST_MAIN(TestExactTextEditKeys)
#include "test_exact_text_edit_keys.moc"
