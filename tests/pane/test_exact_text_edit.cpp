// The exact text widget: every way text goes in and out keeps it unit for unit, changed() reports
// each change once and after it is done, the store is one undo step, and selections, lengths and
// line counts are in UTF-16 units and logical lines.
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"
#include "tests/key_events.h"

#include "encoding/valid_utf8.h"
#include "pane/japanese_font.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <new>

using trindle::platform::ExactTextEdit;
using trindle::platform::ExactTextEditInternals;
using trindle::platform::kUndoLimitUnits;
using trindle::testing::SendKey;
using namespace Qt::Literals::StringLiterals;

namespace {

// The widget with its protected seams opened: the X selection a middle click pastes, and the data
// Scintilla hands to a drag or the X selection.
class ProbeEdit : public ExactTextEdit {
public:
    // Handed out by pointer, so the widget under test reads this very object: a test fills it in
    // place with setText() and then sets hasSelection, without going through the platform's
    // clipboard.
    QMimeData selection;
    bool hasSelection = false;

protected:
    // Null stands for a platform where nobody owns an X selection. Tests that use this class for
    // its other seam leave hasSelection false and so offer nothing to a middle click.
    const QMimeData* SelectionMimeData() const override { return hasSelection ? &selection : nullptr; }
};

// The tricky strings: every row must come out exactly as it went in.
void AddTrickyRows() {
    // Callers are the _data functions of tests whose single column is "text", and brackets or
    // letters put round the text by those tests show a character lost or added at either end.
    QTest::addColumn<QString>("text");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb");
    QTest::newRow("lone CR") << QStringLiteral("a\rb");
    QTest::newRow("lone LF") << QStringLiteral("a\nb");
    QTest::newRow("LF CR and CR CR LF") << QStringLiteral("\n\r\r\r\n");
    // The explicit length is needed because a NUL would otherwise end the string: the four units
    // are "a", NUL, "b", NUL, so the row covers a NUL in the middle and one as the last unit.
    QTest::newRow("NUL") << QString::fromUtf16(u"a\0b\0", 4);
    QTest::newRow("backspace") << QStringLiteral("a\bb");
    QTest::newRow("tab") << QStringLiteral("a\tb");
    QTest::newRow("full-width space") << QString::fromUtf16(u"日本\u3000語");
    QTest::newRow("surrogate pair") << QString::fromUtf16(u"x\U0001F600y");
    QTest::newRow("emoji after CR LF") << QString::fromUtf16(u"\r\n\U0001F600\r\n");
    // Fourteen units, counted because the first is NUL: NUL, two CR LF pairs (5 so far),
    // backspace, tab, space and full-width space (9), then a surrogate pair, a zero-width joiner
    // and another pair (14). A change to the literal needs the count changed with it.
    QTest::newRow("everything") << QString::fromUtf16(u"\0\r\n\r\n\b\t \u3000\U0001F468\u200D\U0001F469", 14);
    // Built unit by unit: QString::fromUtf16 and fromUtf8 both drop a leading byte order mark.
    QTest::newRow("leading byte order mark")
        << QString(QChar(0xFEFF)) + QStringLiteral("a\r\n") + QChar(0xFEFF);
}

// The clipboard takes ownership of the object, so nothing here deletes it. A fresh object for each
// call also makes the clipboard change hands, which is what makes a widget forget text it
// remembers from an earlier paste.
void SetClipboardText(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

// The platform may have no data to give, which reads here as an empty string. None of the tricky
// rows is empty, so a copy that put nothing on the clipboard cannot pass for a correct one.
QString ClipboardText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr ? data->text() : QString();
}

// Clipboard data that counts every look at it: another program's clipboard answers each look by a
// round trip, and one that does not answer costs a timeout at each.
class CountingMimeData : public QMimeData {
public:
    // The counter belongs to the caller and is reached through a pointer, since the clipboard owns
    // this object once it is set and the counting overrides are const.
    explicit CountingMimeData(const QString& text, int* looks) : looks_(looks) { setText(text); }
    QStringList formats() const override {
        ++*looks_;
        return QMimeData::formats();
    }
    // QMimeData answers this through formats(), which is virtual and counts as well, so one
    // question can add two to the counter. The counts are therefore good for comparing with each
    // other or with zero, not for expecting a fixed number.
    bool hasFormat(const QString& format) const override {
        ++*looks_;
        return QMimeData::hasFormat(format);
    }

protected:
    // QMimeData::text() and the other typed getters fetch their data through this function, so
    // reading the text is counted even where no format was asked for first.
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        ++*looks_;
        return QMimeData::retrieveData(format, type);
    }

private:
    int* looks_;
};

// Turns a document position into a point in the viewport for a mouse or drop event. The position
// is in Scintilla's bytes, not in UTF-16 units, and the message takes it as its last argument, the
// first being unused. The y that Scintilla gives is the top of the line, so two pixels are added
// to put the point inside the row rather than on its edge.
QPoint PointOf(const ExactTextEdit& edit, long bytePos) {
    return QPoint(
        int(ScintillaOf(edit).SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, bytePos)),
        int(ScintillaOf(edit).SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, bytePos)) + 2);
}

} // namespace

// Input goes to the inner Scintilla widget or its viewport, as Qt would deliver it, and the
// outcome is read through ExactTextEdit's own interface, so the tests cover the whole way between
// the two. Each test works on widgets it makes itself; the clipboard is what they share. Tests
// that click or drop show the widget and wait for it first, because the points they aim at come
// from Scintilla's layout.
class TestExactTextEdit : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this before each test function and again before each data row, so no paste can
    // find text that an earlier row left behind.
    void init() { QGuiApplication::clipboard()->clear(); }

    // --- ways in and out ---------------------------------------------------------------------

    void storeAndRead_data() { AddTrickyRows(); }
    // The first store gives the second something to replace: a store that added to the old text,
    // or left its CR LF in place, would fail here, while a store into a new widget would not show
    // it.
    void storeAndRead() {
        QFETCH(QString, text);
        ExactTextEdit edit;
        edit.StoreText(u"old text\r\n");
        edit.StoreText(text);
        QCOMPARE(edit.Text(), text);
        QCOMPARE(edit.TextLength(), text.size());
        QCOMPARE(edit.IsEmpty(), text.isEmpty());
    }

    void inputMethodCommit_data() { AddTrickyRows(); }
    // The caret stands between the brackets and the text comes as a commit with no composition
    // before it. Afterwards the caret must be behind the text, counted in units: "x", a surrogate
    // pair and "y" are 4 units, so it stands at 5, just before the closing bracket.
    void inputMethodCommit() {
        QFETCH(QString, text);
        ExactTextEdit edit;
        edit.StoreText(u"[]");
        edit.SetSelection(1, 0);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(&ScintillaOf(edit), &commit);
        QCOMPARE(edit.Text(), u"[" + text + u"]");
        QCOMPARE(edit.SelStart(), 1 + text.size());
    }

    // A composition shown while typing is replaced by its commit, not kept beside it.
    void inputMethodCompositionThenCommit() {
        // Position 3 is behind the CR LF, at the end of the text. The commit differs from the
        // composition in both content and length, so any piece of the composition left behind
        // would show. At least one report is asked for, not exactly one, which leaves open whether
        // the composition itself is reported.
        ExactTextEdit edit;
        edit.StoreText(u"a\r\n");
        edit.SetSelection(3, 0);
        QSignalSpy changed(&edit, &ExactTextEdit::changed);
        QInputMethodEvent compose(QString::fromUtf16(u"にほん"), {});
        QCoreApplication::sendEvent(&ScintillaOf(edit), &compose);
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf16(u"日本\U0001F600"));
        QCoreApplication::sendEvent(&ScintillaOf(edit), &commit);
        QCOMPARE(edit.Text(), QString::fromUtf16(u"a\r\n日本\U0001F600"));
        QVERIFY(changed.count() >= 1);
    }

    void pasteByEveryRoute_data() { AddTrickyRows(); }
    // "sel" is replaced in "<sel>", so one paste both removes and inserts text and must still give
    // a single report, after which the caret stands behind the new text with nothing selected. The
    // name passed to QVERIFY2 tells which route failed, as the data row alone does not.
    void pasteByEveryRoute() {
        QFETCH(QString, text);
        using Route = std::function<void(ExactTextEdit&)>;
        // The Ctrl+V event carries the control character that the key produces on a real keyboard.
        // It must not end up in the text beside the pasted characters, which the exact comparison
        // below would show.
        const std::pair<const char*, Route> routes[] = {
            {"Ctrl+V",
             [](ExactTextEdit& e) { SendKey(&ScintillaOf(e), Qt::Key_V, Qt::ControlModifier, u"\x16"_s); }},
            {"Shift+Insert",
             [](ExactTextEdit& e) { SendKey(&ScintillaOf(e), Qt::Key_Insert, Qt::ShiftModifier); }},
            {"paste()", [](ExactTextEdit& e) { e.paste(); }},
        };
        for (const auto& [name, route] : routes) {
            // A new widget for each route, so neither the text nor anything remembered from the
            // previous route's paste can help the next one.
            ExactTextEdit edit;
            edit.StoreText(u"<sel>");
            edit.SetSelection(1, 3); // the paste replaces the selection
            SetClipboardText(text);
            QSignalSpy changed(&edit, &ExactTextEdit::changed);
            route(edit);
            QVERIFY2(edit.Text() == u"<" + text + u">", name);
            QVERIFY2(edit.SelStart() == 1 + text.size() && edit.SelLength() == 0, name);
            QVERIFY2(changed.count() == 1, name);
        }
    }

    void middleClickPastesTheXSelection_data() { AddTrickyRows(); }
    // The selection's data comes from ProbeEdit, so this runs on platforms without an X selection
    // too. The click is aimed at the boundary between "a" and "b", and the text must go in there,
    // not at the caret, which the store left elsewhere.
    void middleClickPastesTheXSelection() {
        QFETCH(QString, text);
        ProbeEdit edit;
        edit.resize(400, 200);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.StoreText(u"ab");
        edit.selection.setText(text);
        edit.hasSelection = true;
        QTest::mouseClick(ScintillaOf(edit).viewport(), Qt::MiddleButton, {}, PointOf(edit, 1));
        QCOMPARE(edit.Text(), u"a" + text + u"b");
    }

    // Under X11 (the test runs once more under Xvfb), through the platform's real X selection.
    void middleClickPastesTheRealXSelection() {
        if (!QGuiApplication::clipboard()->supportsSelection())
            QSKIP("this platform has no X selection");
        // The length has to be given because the text starts with NUL and would otherwise be
        // empty. The ten units are NUL, two CR LF pairs, backspace, tab, full-width space and a
        // surrogate pair.
        const QString text = QString::fromUtf16(u"\0\r\n\r\n\b\t\u3000\U0001F600", 10);
        ExactTextEdit edit;
        edit.resize(400, 200);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.StoreText(u"ab");
        auto* data = new QMimeData;
        data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Selection);
        QTest::mouseClick(ScintillaOf(edit).viewport(), Qt::MiddleButton, {}, PointOf(edit, 1));
        QCOMPARE(edit.Text(), u"a" + text + u"b");
    }

    // Every paste of the widget's own, by key, by call and by middle click, asks the clipboard once
    // and then remembers its text until the clipboard changes hands.
    void pastesAskTheClipboardOnce() {
        // Runs the same sequence for one clipboard mode and one way to paste, on a new widget that
        // remembers nothing yet. A failed check inside the lambda returns from the lambda alone;
        // the failure is recorded and the remaining routes still run.
        const auto run = [](QClipboard::Mode mode, const std::function<void(ExactTextEdit&)>& paste) {
            ExactTextEdit edit;
            edit.resize(400, 200);
            edit.show();
            QVERIFY(QTest::qWaitForWindowExposed(&edit));
            int looks = 0;
            QGuiApplication::clipboard()->setMimeData(new CountingMimeData(QStringLiteral("p\r\n"), &looks),
                                                      mode);
            paste(edit);
            // How many looks one paste needs is left open. What counts is that the first paste
            // makes some and that the next two add none, though their text still arrives.
            const int firstLooks = looks;
            QVERIFY(firstLooks > 0);
            paste(edit);
            paste(edit);
            QCOMPARE(edit.Text(), QStringLiteral("p\r\np\r\np\r\n"));
            QCOMPARE(looks, firstLooks);
            // Another owner: the next paste asks again.
            int newLooks = 0;
            // A second counter, starting at zero, keeps the new owner's looks apart from the old
            // one's. A widget that went on using its remembered text would paste "p" again and
            // leave this counter at zero.
            QGuiApplication::clipboard()->setMimeData(new CountingMimeData(QStringLiteral("q"), &newLooks),
                                                      mode);
            paste(edit);
            QCOMPARE(edit.Text(), QStringLiteral("p\r\np\r\np\r\nq"));
            QVERIFY(newLooks > 0);
        };
        run(QClipboard::Clipboard,
            [](ExactTextEdit& e) { SendKey(&ScintillaOf(e), Qt::Key_Insert, Qt::ShiftModifier); });
        run(QClipboard::Clipboard, [](ExactTextEdit& e) { e.paste(); });
        if (QGuiApplication::clipboard()->supportsSelection())
            run(QClipboard::Selection, [](ExactTextEdit& e) {
                // A middle click pastes where it lands, so it is aimed at the current end of the
                // document to append like the key routes, whose caret already stands behind the
                // previous paste. The length is asked for again at each click because each paste
                // moves the end.
                const long end = ScintillaOf(e).SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
                QTest::mouseClick(ScintillaOf(e).viewport(), Qt::MiddleButton, {}, PointOf(e, end));
            });
    }

    // Read-only binds the user and not the program: a store goes in and leaves the flag set, while
    // a paste, even one started by a call, changes nothing.
    void storeIntoAReadOnlyBox() {
        ExactTextEdit edit;
        ScintillaOf(edit).setReadOnly(true);
        edit.StoreText(u"x\r\ny");
        QCOMPARE(edit.Text(), QStringLiteral("x\r\ny"));
        QVERIFY(ScintillaOf(edit).isReadOnly());
        SetClipboardText(QStringLiteral("no"));
        edit.paste();
        QCOMPARE(edit.Text(), QStringLiteral("x\r\ny"));
    }

    void dropInsertsUnchanged_data() { AddTrickyRows(); }
    // The text must land at the drop point between "a" and "b", whatever the caret's position.
    // Inserting and then selecting the dropped text counts as one change, so a single report is
    // expected.
    void dropInsertsUnchanged() {
        QFETCH(QString, text);
        ExactTextEdit edit;
        edit.resize(400, 200);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.StoreText(u"ab");
        QMimeData data;
        data.setText(text);
        QSignalSpy changed(&edit, &ExactTextEdit::changed);
        const QPointF at = PointOf(edit, 1);
        // A drop is preceded by an enter in Qt, so both are sent, in that order and to the
        // viewport, with the same data and the same point. The enter event takes whole pixels
        // where the drop takes a QPointF, hence the conversion.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(ScintillaOf(edit).viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(ScintillaOf(edit).viewport(), &drop);
        QCOMPARE(edit.Text(), u"a" + text + u"b");
        QCOMPARE(edit.SelText(), text); // the dropped text is selected
        QCOMPARE(changed.count(), 1);
    }

    void copyAndCutByKeys_data() { AddTrickyRows(); }
    // The brackets stay outside the selection, so a key that took too much or too little shows in
    // the clipboard and, for the cutting keys, in what is left: exactly "[]".
    void copyAndCutByKeys() {
        QFETCH(QString, text);
        struct Key {
            const char* name;
            int key;
            Qt::KeyboardModifiers modifiers;
            bool cuts;
        };
        const Key keys[] = {
            {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, false},
            {"Ctrl+Insert", Qt::Key_Insert, Qt::ControlModifier, false},
            {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, true},
            {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, true},
        };
        for (const Key& k : keys) {
            ExactTextEdit edit;
            edit.StoreText(QString(u"[" + text + u"]"));
            edit.SetSelection(1, qint32(text.size()));
            // Cleared before each key. Otherwise the text copied by the previous key would still
            // be there and a key that did nothing would pass.
            QGuiApplication::clipboard()->clear();
            SendKey(&ScintillaOf(edit), k.key, k.modifiers);
            QVERIFY2(ClipboardText() == text, k.name);
            QVERIFY2(edit.Text() == (k.cuts ? QStringLiteral("[]") : u"[" + text + u"]"), k.name);
        }
    }

    // What Scintilla hands to a drag and to the X selection is the exact selected text.
    void dragAndSelectionDataIsExact_data() { AddTrickyRows(); }
    // The bytes handed in stand for what Scintilla collected for itself and are deliberately not
    // the selection. The result must come from the widget's own selected text instead, or
    // "truncated" would come back. The caller owns the returned data.
    void dragAndSelectionDataIsExact() {
        QFETCH(QString, text);
        ProbeEdit edit;
        edit.StoreText(QString(u"[" + text + u"]"));
        edit.SetSelection(1, qint32(text.size()));
        std::unique_ptr<QMimeData> data = ExactTextEditInternals::DragData(edit, QByteArray("truncated"));
        QCOMPARE(data->text(), text);
    }

    // --- typing ------------------------------------------------------------------------------

    void typing() {
        // Each row is one key event sent with the caret between the brackets. Its text is what the
        // keyboard delivers, which may differ from what is typed: Enter arrives as a lone CR and
        // must become CR LF, and a surrogate pair arrives as two units in one event.
        struct Row {
            const char* name;
            int key;
            Qt::KeyboardModifiers modifiers;
            QString text;
            QString expected;
        };
        const Row rows[] = {
            {"letter", Qt::Key_A, Qt::NoModifier, u"a"_s, u"[a]"_s},
            {"Enter types CR LF", Qt::Key_Return, Qt::NoModifier, u"\r"_s, u"[\r\n]"_s},
            {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, u"\r"_s, u"[\r\n]"_s},
            {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, u"\r"_s, u"[\r\n]"_s},
            {"tab", Qt::Key_Tab, Qt::NoModifier, u"\t"_s, u"[\t]"_s},
            {"full-width space", Qt::Key_unknown, Qt::NoModifier, QString::fromUtf16(u"\u3000"),
             QString::fromUtf16(u"[\u3000]")},
            {"surrogate pair", Qt::Key_unknown, Qt::NoModifier, QString::fromUtf16(u"\U0001F600"),
             QString::fromUtf16(u"[\U0001F600]")},
            // A letter with Alt that no access key takes, or with Meta, types nothing.
            {"Alt+letter", Qt::Key_R, Qt::AltModifier, u"r"_s, u"[]"_s},
            {"Alt+Shift+letter", Qt::Key_R, Qt::AltModifier | Qt::ShiftModifier, u"R"_s, u"[]"_s},
            {"Meta+letter", Qt::Key_R, Qt::MetaModifier, u"r"_s, u"[]"_s},
            {"Alt+digit", Qt::Key_5, Qt::AltModifier, u"5"_s, u"[]"_s},
        };
        for (const Row& row : rows) {
            ExactTextEdit edit;
            edit.StoreText(u"[]");
            edit.SetSelection(1, 0);
            QSignalSpy changed(&edit, &ExactTextEdit::changed);
            SendKey(&ScintillaOf(edit), row.key, row.modifiers, row.text);
            QVERIFY2(edit.Text() == row.expected, row.name);
            // A key that types nothing must not report a change either, so the expected count
            // follows from the expected text.
            QVERIFY2(changed.count() == (row.expected == u"[]" ? 0 : 1), row.name);
            // The caret belongs just before the closing bracket, one unit short of the end: 3 for
            // "[\r\n]", and still 1 where nothing was typed.
            QVERIFY2(edit.SelStart() == row.expected.size() - 1, row.name);
        }
    }

    // Enter over a selection spanning lines replaces it with one CR LF; tab replaces it too.
    void enterAndTabReplaceTheSelection() {
        // In "a\rb\nc" the three units from 1 are CR, "b" and LF, so Enter leaves "a", CR LF, "c".
        // The next selection, the three units from 0, is "a" with that CR LF, which the tab
        // replaces as a whole.
        ExactTextEdit edit;
        edit.StoreText(u"a\rb\nc");
        edit.SetSelection(1, 3);
        SendKey(&ScintillaOf(edit), Qt::Key_Return, Qt::NoModifier, u"\r"_s);
        QCOMPARE(edit.Text(), QStringLiteral("a\r\nc"));
        edit.SetSelection(0, 3);
        SendKey(&ScintillaOf(edit), Qt::Key_Tab, Qt::NoModifier, u"\t"_s);
        QCOMPARE(edit.Text(), QStringLiteral("\tc"));
    }

    // Position 3 is behind the pair, which takes units 1 and 2. One key press must remove both;
    // removing a single unit would leave half a pair, which is not a character.
    void backspaceDeletesASurrogatePairWhole() {
        ExactTextEdit edit;
        edit.StoreText(QString::fromUtf16(u"a\U0001F600"));
        edit.SetSelection(3, 0);
        SendKey(&ScintillaOf(edit), Qt::Key_Backspace);
        QCOMPARE(edit.Text(), QStringLiteral("a"));
    }

    // --- the change report -------------------------------------------------------------------

    void storeReportsOnceBeforeReturning() {
        // The count is read straight after the store with no turn of the event loop between, so a
        // report put off to later would read as 0. The handler reads the text back itself, which
        // shows that the report comes when the new text is complete. Storing an empty text over a
        // non-empty one is a change like any other.
        ExactTextEdit edit;
        int seenInside = -1;
        QString textSeen;
        QSignalSpy changed(&edit, &ExactTextEdit::changed);
        connect(&edit, &ExactTextEdit::changed, &edit, [&] { textSeen = edit.Text(); });
        edit.StoreText(u"x\r\ny");
        seenInside = int(changed.count());
        QCOMPARE(seenInside, 1);
        QCOMPARE(textSeen, QStringLiteral("x\r\ny"));
        edit.StoreText(u"");
        QCOMPARE(changed.count(), 2);
    }

    // A handler that writes back from changed() (the search lock, the length limits) gets its
    // write, one more report, and no loop: after typing, after a paste and after a store.
    void storeFromTheChangeHandler() {
        // Each outside change costs two passes. The typed "x" makes "LOCKx", and the first pass
        // stores "LOCK" again; that store reports from within the handler, and the second pass
        // finds the text right and stops. Three such changes give 2, 4 and 6. The first store
        // comes before the handler is connected and is not counted.
        ExactTextEdit edit;
        edit.StoreText(u"LOCK");
        int passes = 0;
        connect(&edit, &ExactTextEdit::changed, &edit, [&] {
            ++passes;
            if (edit.Text() != QStringLiteral("LOCK"))
                edit.StoreText(u"LOCK");
        });
        edit.SetSelection(4, 0);
        SendKey(&ScintillaOf(edit), Qt::Key_X, Qt::NoModifier, u"x"_s);
        QCOMPARE(edit.Text(), QStringLiteral("LOCK"));
        QCOMPARE(passes, 2);
        SetClipboardText(QStringLiteral("\r\n"));
        SendKey(&ScintillaOf(edit), Qt::Key_V, Qt::ControlModifier, u"\x16"_s);
        QCOMPARE(edit.Text(), QStringLiteral("LOCK"));
        QCOMPARE(passes, 4);
        edit.StoreText(u"other");
        QCOMPARE(edit.Text(), QStringLiteral("LOCK"));
        QCOMPARE(passes, 6);
    }

    // The six pasted units are cut to three inside the report of the paste. The cut falls between
    // CR and LF, and the CR left alone must stay as it is, neither dropped nor completed to a
    // pair. The second report finds three units and stores nothing, which ends the recursion.
    void lengthLimitFromTheChangeHandler() {
        ExactTextEdit edit;
        connect(&edit, &ExactTextEdit::changed, &edit, [&] {
            if (edit.TextLength() > 3)
                edit.StoreText(edit.Text().left(3));
        });
        SetClipboardText(QStringLiteral("ab\r\ncd"));
        edit.paste();
        QCOMPARE(edit.Text(), QStringLiteral("ab\r"));
    }

    // The report of a store made inside a mouse-up handler comes at once, not after the event.
    void storeInsideAnEventReportsAtOnce() {
        // The count is taken inside the handler, right after the store, and again once the click
        // is over: 1 both times means that the report came at once and was not repeated when the
        // event ended. The starting value of -1 would remain if the handler had not run at all.
        ExactTextEdit edit;
        edit.resize(300, 100);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        int reportsSeenByHandler = -1;
        QSignalSpy changed(&edit, &ExactTextEdit::changed);
        connect(&edit, &ExactTextEdit::mouseUp, &edit, [&] {
            edit.StoreText(u"stored");
            reportsSeenByHandler = int(changed.count());
        });
        QTest::mouseClick(ScintillaOf(edit).viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(reportsSeenByHandler, 1);
        QCOMPARE(changed.count(), 1);
    }

    // A change handler that fails on typed input ends there, inside the event that reported it:
    // nothing reaches Qt's event dispatch, the typed text stays, and the next change is reported as
    // usual. A store reports outside any event, so its caller's own error trap sees the failure.
    void failingChangeHandler() {
        // The two key presses would end the test if the exception got out of the event, so
        // reaching the comparison is part of the check. StoreText() lets the same exception
        // through, but the text is complete by then: "c" stays in place although the call threw.
        ExactTextEdit edit;
        int calls = 0;
        connect(&edit, &ExactTextEdit::changed, &edit, [&] {
            ++calls;
            throw std::bad_alloc();
        });
        SendKey(&ScintillaOf(edit), Qt::Key_A, Qt::NoModifier, u"a"_s);
        SendKey(&ScintillaOf(edit), Qt::Key_B, Qt::NoModifier, u"b"_s);
        QCOMPARE(edit.Text(), QStringLiteral("ab"));
        QCOMPARE(calls, 2);
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, edit.StoreText(u"c"));
        QCOMPARE(edit.Text(), QStringLiteral("c"));
        QCOMPARE(calls, 3);
    }

    // The first store went into an empty widget, so undoing it brings back the empty text. The spy
    // is made after that store and sees the undo alone.
    void undoAndRedoByKeysReport() {
        ExactTextEdit edit;
        edit.StoreText(u"a");
        QSignalSpy changed(&edit, &ExactTextEdit::changed);
        SendKey(&ScintillaOf(edit), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit.Text(), QString());
        QCOMPARE(changed.count(), 1);
    }

    // --- undo --------------------------------------------------------------------------------

    void storeIsOneUndoStep() {
        ExactTextEdit edit;
        edit.StoreText(QString::fromUtf16(u"old\r\n\0x", 6));
        // The caret goes to the end first, so the typed "y" becomes the last character. That makes
        // an undo step of its own before the store, which the second Ctrl+Z must no longer reach.
        SendKey(&ScintillaOf(edit), Qt::Key_End, Qt::ControlModifier);
        SendKey(&ScintillaOf(edit), Qt::Key_Y, Qt::NoModifier, u"y"_s);
        const QString before = edit.Text();
        edit.StoreText(u"new");
        SendKey(&ScintillaOf(edit), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit.Text(), before);
        // The typing before the store is no longer in the history.
        SendKey(&ScintillaOf(edit), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit.Text(), before);
        QCOMPARE(edit.TextLength(), before.size());
    }

    void largeStoresKeepNoUndo_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("stored");
        // Short lines: a single line of this size would take Scintilla seconds to lay out for the
        // caret after the key press.
        QString large = QString(79, QLatin1Char('a')) + u"\n";
        // Each line is 80 units. The division rounds down, so one more repetition takes the text
        // past the limit whatever the remainder.
        large = large.repeated(kUndoLimitUnits / large.size() + 1);
        QString other = QString::fromUtf16(u"日本語 text\r\n").repeated(kUndoLimitUnits / 10);
        QTest::newRow("new text over the limit") << u"small"_s << large;
        QTest::newRow("old text over the limit") << large << u"small"_s;
        QTest::newRow("both over the limit") << large << other;
    }
    // Either side being too large is enough to give up the undo step: Ctrl+Z must leave the stored
    // text in place rather than bring back the old one. The lengths are compared first, which
    // gives a readable failure, and the texts themselves with a plain QVERIFY, so that strings of
    // this size are not formatted for a message.
    void largeStoresKeepNoUndo() {
        QFETCH(QString, before);
        QFETCH(QString, stored);
        ExactTextEdit edit;
        edit.StoreText(before);
        edit.StoreText(stored);
        SendKey(&ScintillaOf(edit), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit.TextLength(), stored.size());
        QVERIFY(edit.Text() == stored);
    }

    // Beyond the undo limit a large text goes in by steps whose bytes are given back as they go: every
    // byte arrives, whatever falls at a step's end (a CR LF pair in every five bytes, a character cut
    // anywhere, display breaks in lines of 5,000 units), and every line is Scintilla's.
    void largeStoresInSteps_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("asUtf8");
        QTest::addColumn<bool>("withBreaks");
        // The surplus over the limit is far more than what the divisions below round away, at most
        // 2 units for the short lines and 6,000 for the long ones, so both texts stay above the
        // limit.
        const qsizetype units = kUndoLimitUnits + 1'000'003;
        // Three units and five bytes a line, three for the character and two for the line end. An
        // even step length therefore meets the pattern at changing places, inside the character
        // and between CR and LF among them.
        QString crLf = QString::fromUtf16(u"あ\r\n").repeated(units / 3);
        QString longLines =
            QString(QString::fromUtf16(u"日本語\U0001F600 ").repeated(1'000) + u"\r").repeated(units / 6'001);
        QTest::newRow("CR LF, from its units") << crLf << false << false;
        QTest::newRow("CR LF, as UTF-8") << crLf << true << false;
        QTest::newRow("long lines, as UTF-8") << longLines << true << true;
    }
    void largeStoresInSteps() {
        QFETCH(QString, stored);
        QFETCH(bool, asUtf8);
        QFETCH(bool, withBreaks);
        ExactTextEdit edit;
        edit.StoreText(u"small");
        if (asUtf8)
            edit.StoreUtf8(*trindle::platform::ValidUtf8::Of(stored));
        else
            edit.StoreText(stored);
        QCOMPARE(edit.TextLength(), stored.size());
        QVERIFY(edit.Text() == stored);
        // Scintilla counts display lines, in which a long line cut by display breaks appears as
        // several, so this number may exceed the logical lines of the widget.
        const long lines = ScintillaOf(edit).SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
        // Counting CR alone finds the line ends of both texts: in the short lines each CR belongs
        // to a CR LF pair, and the long lines end in a lone CR. The last line end is followed by
        // an empty line, hence the one added below.
        const qsizetype lineEnds = stored.count(u'\r');
        if (withBreaks)
            QVERIFY(lines > 2 * lineEnds);
        else
            QCOMPARE(lines, lineEnds + 1);
    }

    void storeAtTheLimitKeepsUndo() {
        QString limit = QString(63, QLatin1Char('b')) + u"\n";
        limit = limit.repeated(kUndoLimitUnits / limit.size());
        // Holds only if the limit is a multiple of the 64 units of a line. Without this check a
        // limit of another size would give a text somewhat below it, and the test would no longer
        // show that the limit itself is still within what can be undone.
        QCOMPARE(limit.size(), kUndoLimitUnits);
        ExactTextEdit edit;
        edit.StoreText(u"small");
        edit.StoreText(limit);
        SendKey(&ScintillaOf(edit), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit.Text(), QStringLiteral("small"));
    }

    // --- selection ---------------------------------------------------------------------------

    void selection_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        // Units of this text: "a" at 0, the pair at 1 and 2, CR at 3, LF at 4 and "b" at 5, six in
        // all. In the other one "x" is at 0, CR LF at 1 and 2, the pair at 3 and 4, and "y" at 5.
        const QString mixed = QString::fromUtf16(u"a\U0001F600\r\nb");
        const QString emojiAfterCrLf = QString::fromUtf16(u"x\r\n\U0001F600y");
        QTest::newRow("the pair") << mixed << 1 << 2 << 1 << 2;
        QTest::newRow("the CR LF") << mixed << 3 << 2 << 3 << 2;
        QTest::newRow("after the CR LF") << mixed << 5 << 1 << 5 << 1;
        // A CR LF pair, unlike a surrogate pair, may be entered: the caret stays at 4 and is not
        // moved to either side of the line end.
        QTest::newRow("between CR and LF") << mixed << 4 << 0 << 4 << 0;
        // A selection widens to whole characters. Here the start moves back from 2 to 1 while the
        // end stays at 3, so one unit asked for becomes two; in the next row the end moves on from
        // 2 to 3.
        QTest::newRow("start inside the pair") << mixed << 2 << 1 << 1 << 2;
        QTest::newRow("end inside the pair") << mixed << 0 << 2 << 0 << 3;
        QTest::newRow("start beyond the end") << mixed << 100 << 5 << 6 << 0;
        QTest::newRow("length beyond the end") << mixed << 0 << 100 << 0 << 6;
        // A negative start becomes 0 before the length is applied. The result is the first unit,
        // not the empty selection that an end of -3 + 1 would give.
        QTest::newRow("negative start") << mixed << -3 << 1 << 0 << 1;
        QTest::newRow("emoji after CR LF") << emojiAfterCrLf << 3 << 2 << 3 << 2;
        QTest::newRow("after that emoji") << emojiAfterCrLf << 5 << 1 << 5 << 1;
        QTest::newRow("full-width space") << QString::fromUtf16(u"日本\u3000語") << 2 << 1 << 2 << 1;
        QTest::newRow("NUL") << QString::fromUtf16(u"a\0b", 3) << 1 << 2 << 1 << 2;
        QTest::newRow("empty text") << QString() << 3 << 3 << 0 << 0;
    }
    void selection() {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        ExactTextEdit edit;
        edit.StoreText(text);
        edit.SetSelection(start, length);
        QCOMPARE(edit.SelStart(), selStart);
        QCOMPARE(edit.SelLength(), selLength);
        QCOMPARE(edit.SelText(), text.mid(selStart, selLength));
    }

    // A selection the user makes with the keys is measured in units too.
    void selectionByKeys() {
        // The caret starts behind the CR LF. The first Shift+Right takes the whole pair, one step
        // but two units, and the second adds "z", so the selection grows to three units.
        ExactTextEdit edit;
        edit.StoreText(QString::fromUtf16(u"\r\n\U0001F600z"));
        edit.SetSelection(2, 0);
        SendKey(&ScintillaOf(edit), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(edit.SelStart(), 2);
        QCOMPARE(edit.SelLength(), 2);
        SendKey(&ScintillaOf(edit), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(edit.SelText(), QString::fromUtf16(u"\U0001F600z"));
    }

    // Positions far into one long line, which the widget maps through checkpoints and a remembered
    // position (neither may leak across a change). The line is over a megabyte of mixed one-, three-
    // and four-byte characters, so checkpoints fall inside characters and between pair halves.
    void selectionInALongLine() {
        // The characters repeat in groups of three with 4 units and 8 bytes: the pair is 2 units
        // and 4 bytes, the others 1 unit each with 3 bytes and 1. The 400,000 characters make
        // 533,334 units, so start positions up to 530,000 still lie in the first line.
        QString line;
        for (int i = 0; i < 400000; ++i)
            line += QString::fromUtf16(i % 3 == 0 ? u"\U0001F600" : i % 3 == 1 ? u"日" : u"a");
        line += QStringLiteral("\r\nlast");
        ExactTextEdit edit;
        edit.StoreText(line);
        // The start may come back one lower than asked, and then only if it pointed at the second
        // half of a pair. The end can widen too, so the expected text is cut out by the start and
        // length the widget reports, not by those asked for. A failed check leaves this lambda,
        // not the test function.
        const auto check = [&](int start, int length) {
            edit.SetSelection(0, 0); // nothing remembered near the place
            edit.SetSelection(start, length);
            const int s = edit.SelStart();
            QVERIFY2(s == start || (s == start - 1 && line.at(start).isLowSurrogate()),
                     qPrintable(QString::number(start)));
            QCOMPARE(edit.SelText(), line.mid(s, edit.SelLength()));
        };
        // The fixed seed makes the same positions come up in each run, so a failure can be
        // repeated.
        QRandomGenerator random(3);
        for (int round = 0; round < 300; ++round)
            check(random.bounded(int(line.size())), random.bounded(40));
        for (const int start : {530000, 5, 26000, 26001, 12})
            check(start, 7);
        // Around every 64 KB of the line's UTF-8, where the checkpoints fall.
        qint64 bytes = 0;
        // With 8 bytes to 4 units the first mark, 65,536, is reached at unit 32,767. Starts from
        // two units before to three after are tried there, once with a selection that begins near
        // the mark and once with one of 41 units that ends near it, so both ends are mapped across
        // a checkpoint.
        qint64 nextMark = 64 * 1024;
        for (int i = 0; i < line.size(); ++i) {
            // The halves of a pair count 2 bytes each, which adds up to the 4 bytes of the
            // character without looking at the neighbouring unit.
            bytes += line.at(i).unicode() < 0x80 ? 1 : line.at(i).isSurrogate() ? 2 : 3;
            if (bytes >= nextMark) {
                for (int start = i - 2; start <= i + 3; ++start) {
                    check(start, 3);
                    check(start - 40, 41);
                }
                nextMark += 64 * 1024;
            }
        }
        // Typing near the start moves all that follows by one unit and one byte. The test's own
        // copy gets the same character, so a checkpoint or position kept from before the key press
        // would give a text shifted by one.
        edit.SetSelection(10, 0);
        SendKey(&ScintillaOf(edit), Qt::Key_Q, Qt::NoModifier, u"q"_s);
        line.insert(10, QLatin1Char('q'));
        for (const int start : {500001, 26000, 11, 300000})
            check(start, 4);
        QCOMPARE(edit.TextLength(), line.size());
    }

    // A change made through Scintilla's own interface, not yet reported, must not leave a stale
    // remembered position behind.
    void positionsFollowChangesNotYetReported() {
        // Reading the caret once before the insertion gives the widget a position to remember. The
        // inserted character is 3 bytes but one unit, and Scintilla moves the caret with the text:
        // 5 becomes 6, and the length 7. Adding bytes instead of units would give 8 and 9.
        ExactTextEdit edit;
        edit.StoreText(u"abcdef");
        edit.SetSelection(5, 0);
        QCOMPARE(edit.SelStart(), 5);
        ScintillaOf(edit).SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL,
                                        "\xE6\x97\xA5"); // U+65E5 at the start
        QCOMPARE(edit.SelStart(), 6);
        QCOMPARE(edit.TextLength(), 7);
    }

    // A character typed between CR and LF and taken away again joins the pair once more; Scintilla's
    // UTF-16 line index miscounts that join, and the widget's lengths and positions must not.
    void positionsAfterACrLfPairJoinsAgain_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers();
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ControlModifier);
    }
    void positionsAfterACrLfPairJoinsAgain() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        // Units: "a" 0, CR 1, LF 2, "b" 3, CR 4, LF 5, "c" 6. The "x" goes in at 2 and splits the
        // first pair. After the pair has joined again, unit 5 must be the LF of the second pair; a
        // line index off by one would select the CR or the "c" instead.
        const QString text = QStringLiteral("a\r\nb\r\nc");
        ExactTextEdit edit;
        edit.StoreText(text);
        edit.SetSelection(2, 0);
        SendKey(&ScintillaOf(edit), Qt::Key_X, Qt::NoModifier, u"x"_s);
        QCOMPARE(edit.Text(), QStringLiteral("a\rx\nb\r\nc"));
        SendKey(&ScintillaOf(edit), key, modifiers);
        QCOMPARE(edit.Text(), text);
        QCOMPARE(edit.TextLength(), text.size());
        edit.SetSelection(5, 1);
        QCOMPARE(edit.SelText(), QStringLiteral("\n"));
        QCOMPARE(edit.SelStart(), 5);
    }

    // --- lines -------------------------------------------------------------------------------

    void lineCount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("empty") << QString() << 1;
        QTest::newRow("one line") << QStringLiteral("abc") << 1;
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << 2;
        QTest::newRow("lone CR") << QStringLiteral("a\rb") << 2;
        QTest::newRow("lone LF") << QStringLiteral("a\nb") << 2;
        QTest::newRow("LF then CR") << QStringLiteral("\n\r") << 3;
        QTest::newRow("CR then CR LF") << QStringLiteral("\r\r\n") << 3;
        QTest::newRow("ends with a break") << QStringLiteral("a\r\n") << 2;
        QTest::newRow("NUL is no break") << QString::fromUtf16(u"a\0b", 3) << 1;
    }
    // The count is the number of line ends plus one, so an empty text has one line and a text
    // ending in CR LF has an empty last one. CR LF is one end, but LF followed by CR is two, which
    // gives "\n\r" three lines.
    void lineCount() {
        QFETCH(QString, text);
        QFETCH(int, lines);
        ExactTextEdit edit;
        edit.StoreText(text);
        QCOMPARE(edit.LineCount(), lines);
    }

    void wrappedLinesDoNotCount() {
        ExactTextEdit edit;
        edit.resize(120, 200);
        // Wrapping by character, because 500 letters without a space offer no word boundary to
        // wrap at. The widget is 120 pixels wide and shown before the store.
        ScintillaOf(edit).setWrapMode(QsciScintilla::WrapCharacter);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.StoreText(QString(QString(500, u'w') + u"\r\n" + QString(500, u'w')));
        // Makes sure that the first line really takes several rows on screen. Without it the line
        // count below would prove nothing about wrapping.
        QVERIFY(ScintillaOf(edit).SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, 0UL) > 1);
        QCOMPARE(edit.LineCount(), 2);
    }

    // --- hooks -------------------------------------------------------------------------------

    void keyDownHandlerSeesAndSwallows() {
        // The handler gets the key by reference and swallows it by setting it to 0: neither the
        // paste nor the control character in the event's text may get through. Shift+Insert, which
        // the handler leaves as it is, then pastes, so the clipboard did hold text when Ctrl+V did
        // nothing.
        ExactTextEdit edit;
        SetClipboardText(QStringLiteral("pasted"));
        int seenKey = 0;
        Qt::KeyboardModifiers seenModifiers;
        edit.SetKeyDownHandler([&](int& key, Qt::KeyboardModifiers modifiers) {
            seenKey = key;
            seenModifiers = modifiers;
            if (key == Qt::Key_V)
                key = 0;
        });
        SendKey(&ScintillaOf(edit), Qt::Key_V, Qt::ControlModifier, u"\x16"_s);
        QCOMPARE(seenKey, int(Qt::Key_V));
        QCOMPARE(seenModifiers, Qt::ControlModifier);
        QCOMPARE(edit.Text(), QString());
        SendKey(&ScintillaOf(edit), Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(edit.Text(), QStringLiteral("pasted"));
    }

    // The editing keys belong to the pane that has the focus, even where the window has an action
    // on the same key; keys the pane does not use (a button's access key) are left to the window.
    void shortcutsStayWithTheFocusedPane() {
        QWidget window;
        auto* upper = new ExactTextEdit(&window);
        auto* lower = new ExactTextEdit(&window);
        upper->setGeometry(0, 0, 200, 80);
        lower->setGeometry(0, 90, 200, 80);
        // Stays at 0 if the focused pane takes Ctrl+V before the window's action on the same key
        // does. The key is sent below with QTest::keyClick, which gives window shortcuts their
        // chance as a real key press would.
        int actionRuns = 0;
        auto* action = new QAction(&window);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
        window.addAction(action);
        connect(action, &QAction::triggered, &window, [&] { ++actionRuns; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        lower->setFocus();
        SetClipboardText(QStringLiteral("\r\n"));
        QTest::keyClick(&ScintillaOf(*lower), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(lower->Text(), QStringLiteral("\r\n"));
        QCOMPARE(upper->Text(), QString());
        QCOMPARE(actionRuns, 0);
        // Before a key goes to the focused widget, Qt asks it whether it claims the key over the
        // window's shortcuts: the pane claims its editing keys and leaves Alt+letter alone.
        const auto claims = [&](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
            QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
            // Events start out accepted, so without this an event that nobody touched would look
            // like a claimed key.
            override.ignore();
            QCoreApplication::sendEvent(&ScintillaOf(*lower), &override);
            return override.isAccepted();
        };
        QVERIFY(claims(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")));
        QVERIFY(claims(Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a")));
        QVERIFY(claims(Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
        QVERIFY(!claims(Qt::Key_B, Qt::AltModifier, QStringLiteral("b")));
        // The window's own keys, and Scintilla's that a text box does not have, are left to the window.
        for (const Qt::Key key :
             {Qt::Key_O, Qt::Key_F, Qt::Key_H, Qt::Key_Q, Qt::Key_U, Qt::Key_D, Qt::Key_L}) {
            // Ctrl with a letter produces the control character numbered by the letter's place in
            // the alphabet: 15 for O, 4 for D. The event is thus shaped like a real one, and the
            // pane must refuse it all the same.
            QVERIFY2(!claims(key, Qt::ControlModifier, QString(QChar(key - Qt::Key_A + 1))),
                     qPrintable(QKeySequence(Qt::CTRL | key).toString()));
        }
        QVERIFY(claims(Qt::Key_Menu, Qt::NoModifier, QString()));
    }

    // Each click gives exactly one signal, in the order the buttons were pressed. The second
    // argument is the point on the screen, not in the widget, which the check for the right button
    // shows by mapping the click's position.
    void mouseUpForEveryButton() {
        ExactTextEdit edit;
        edit.resize(300, 100);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QSignalSpy released(&edit, &ExactTextEdit::mouseUp);
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            QTest::mouseClick(ScintillaOf(edit).viewport(), button, {}, QPoint(10, 10));
        QCOMPARE(released.count(), 3);
        QCOMPARE(released.at(0).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
        QCOMPARE(released.at(1).at(0).value<Qt::MouseButton>(), Qt::RightButton);
        QCOMPARE(released.at(2).at(0).value<Qt::MouseButton>(), Qt::MiddleButton);
        QCOMPARE(released.at(1).at(1).toPoint(), ScintillaOf(edit).viewport()->mapToGlobal(QPoint(10, 10)));
    }

    void noContextMenuOfScintilla() {
        ExactTextEdit edit;
        edit.resize(300, 100);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        bool popupSeen = false;
        // Set before the event is sent, because a menu opened by it may run its own event loop and
        // hold up sendEvent() until it closes. The timer still fires inside that loop, notes the
        // menu and closes it, so the test fails instead of hanging. If no menu opens, the wait of
        // 300 ms below outlasts the timer's 200.
        QTimer::singleShot(200, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popupSeen = true;
                popup->close();
            }
        });
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10),
                               ScintillaOf(edit).viewport()->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::sendEvent(ScintillaOf(edit).viewport(), &menu);
        QTest::qWait(300);
        QVERIFY(!popupSeen);
    }

    // --- display -----------------------------------------------------------------------------

    // Each character a clean-up command removes leaves its own mark, and every mark is light: the
    // pixels that a character adds to the picture of "a" alone are all pale grey.
    void displayMarksWhatTheCommandsRemove() {
        const QString kinds[] = {
            QStringLiteral(" "),  QString::fromUtf16(u"\u3000"), QStringLiteral("\t"),   QStringLiteral("\b"),
            QStringLiteral("\r"), QStringLiteral("\n"),          QStringLiteral("\r\n"),
        };
        // Renders a text in a new widget of fixed size, so pictures can be compared pixel by
        // pixel. The caret is made invisible because its dark line would stand at a different
        // place after each text and be taken for a mark that is too dark.
        const auto picture = [](const QString& text) {
            ExactTextEdit edit;
            edit.resize(200, 60);
            ScintillaOf(edit).SendScintilla(QsciScintillaBase::SCI_SETCARETSTYLE,
                                            QsciScintillaBase::CARETSTYLE_INVISIBLE);
            edit.StoreText(text);
            edit.show();
            QApplication::processEvents();
            return ScintillaOf(edit).grab().toImage();
        };
        const QImage plain = picture(QStringLiteral("a"));
        std::vector<QImage> pictures;
        for (const QString& kind : kinds) {
            const QImage image = picture(u"a" + kind);
            // The character must leave some trace at all. Its bytes in hex serve as the message,
            // since most of these characters cannot be read in a log: CR LF appears as 0d0a.
            QVERIFY2(image != plain, kind.toUtf8().toHex().constData());
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // Pixels that equal those of the plain picture are passed over, so the dark
                    // letter itself does not count. In the others the darkest of the three
                    // channels must reach 0x90, which also rules out strong colours.
                    const QColor c = image.pixelColor(x, y);
                    if (c != plain.pixelColor(x, y))
                        QVERIFY2(std::min({c.red(), c.green(), c.blue()}) >= 0x90,
                                 kind.toUtf8().toHex().constData());
                }
            }
            // Each picture is compared with those made before it, so by the end any two kinds have
            // been told apart, CR LF from CR and from LF included.
            for (const QImage& other : pictures)
                QVERIFY2(image != other, kind.toUtf8().toHex().constData());
            pictures.push_back(image);
        }
    }

    // Without styles Scintilla keeps no style byte beside each byte of text, which matters for
    // large documents. The line end mode is what Scintilla itself inserts for a new line, so it
    // has to agree with the CR LF that Enter types.
    void documentKeepsNoStylesAndTypesCrLf() {
        ExactTextEdit edit;
        QVERIFY(ScintillaOf(edit).SendScintilla(QsciScintillaBase::SCI_GETDOCUMENTOPTIONS) &
                QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE);
        QCOMPARE(ScintillaOf(edit).SendScintilla(QsciScintillaBase::SCI_GETEOLMODE),
                 long(QsciScintillaBase::SC_EOL_CRLF));
    }

    // What can be asked depends on the machine: the check applies if at least one family of the
    // list is installed, and then the font must name a family from that list, whichever it is.
    // Names are compared without regard to case in both loops, so the skip and the check agree on
    // what matches.
    void fontIsJapaneseMonospace() {
        const QFont font = trindle::platform::JapaneseMonospaceFont(9);
        const QStringList installed = QFontDatabase::families();
        bool anyInstalled = false;
        for (const char16_t* family : trindle::platform::kGothicFamilies)
            anyInstalled =
                anyInstalled || installed.contains(QString::fromUtf16(family), Qt::CaseInsensitive);
        if (!anyInstalled)
            QSKIP("no Japanese monospace font installed");
        bool chosen = false;
        for (const char16_t* family : trindle::platform::kGothicFamilies)
            chosen = chosen || font.family().compare(QString::fromUtf16(family), Qt::CaseInsensitive) == 0;
        QVERIFY2(chosen, qPrintable(font.family()));
    }
};

QTEST_MAIN(TestExactTextEdit)
#include "test_exact_text_edit.moc"
