// The exact text widget to assistive technology: its role and name, and its caret, selection and text
// in UTF-16 offsets (QString's indices), read and set through the accessible text interface, with a
// report each time the caret or the selection moves.
#include "pane/exact_text_edit.h"
#include "pane/exact_text_edit_internals.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using trindle::platform::ExactTextEdit;

namespace {

QAccessibleTextInterface* TextOf(ExactTextEdit& edit) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&ScintillaOf(edit));
    return accessible != nullptr ? accessible->textInterface() : nullptr;
}

// The caret and selection reports that reach assistive technology, as "caret N" and "selection S-E".
QStringList g_reports;
void Record(QAccessibleEvent* event) {
    if (event->type() == QAccessible::TextCaretMoved) {
        g_reports << u"caret %1"_s.arg(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
    } else if (event->type() == QAccessible::TextSelectionChanged) {
        const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
        g_reports << u"selection %1-%2"_s.arg(selection->selectionStart()).arg(selection->selectionEnd());
    }
}

// A surrogate pair, a leading U+FEFF, a CR LF, a NUL and a full-width space: every one where a count
// of characters, code points or bytes would differ from UTF-16 units.
QString Mixed() { return u"\uFEFFa\U00020B9Fb\r\n\u3000"_s + QChar(0) + u"c\U00029E3Dd"_s; }

} // namespace

class TestExactTextEditAccessible : public QObject {
    Q_OBJECT
private slots:
    void roleNameAndState() {
        ExactTextEdit edit;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&ScintillaOf(edit));
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().multiLine);
        QVERIFY(accessible->state().editable);
        edit.setAccessibleName(u"上のテキスト"_s);
        QCOMPARE(accessible->text(QAccessible::Name), u"上のテキスト"_s);
        edit.SetAccessibleRole(QAccessible::StaticText);
        ScintillaOf(edit).setReadOnly(true);
        QCOMPARE(accessible->role(), QAccessible::StaticText);
        QVERIFY(accessible->state().readOnly);
        QVERIFY(!accessible->state().editable);
    }

    // A screen reader meets the pane once: the widget's own node is a nameless container whose one
    // child is the text, which carries the widget's name and, while the widget has the focus, the
    // focus. A label's caption names it as it names the widget.
    void oneNamedNodeInTheTree() {
        QWidget window;
        auto* edit = new ExactTextEdit(&window);
        edit->setAccessibleName(u"上のテキスト"_s);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(edit);
        QAccessibleInterface* text = QAccessible::queryAccessibleInterface(&ScintillaOf(*edit));
        QVERIFY(pane != nullptr && text != nullptr);
        QVERIFY(pane->text(QAccessible::Name).isEmpty());
        QVERIFY(!pane->state().focused);
        QCOMPARE(pane->childCount(), 1);
        QCOMPARE(pane->child(0), text);
        QCOMPARE(text->parent(), pane);
        QCOMPARE(text->text(QAccessible::Name), u"上のテキスト"_s);
        QVERIFY(text->state().focused);

        auto* unnamed = new ExactTextEdit(&window);
        auto* label = new QLabel(u"置き換え前の文字(&E)"_s, &window);
        label->setBuddy(unnamed);
        QCOMPARE(QAccessible::queryAccessibleInterface(&ScintillaOf(*unnamed))->text(QAccessible::Name),
                 u"置き換え前の文字(E)"_s);
    }

    // A new name (the search dialog renames its find box with its shape) is announced on the node
    // that carries it. Like the moves below, announcements reach only a listening bridge.
    void renameIsAnnounced() {
        ExactTextEdit edit;
        edit.setAccessibleName(u"置き換え前の文字"_s);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        if (!QAccessible::isActive())
            QSKIP("no assistive technology listens (run_with_accessibility_bus.sh provides one)");
        static QList<QObject*> renamed;
        renamed.clear();
        const QAccessible::UpdateHandler previous =
            QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
                if (event->type() == QAccessible::NameChanged)
                    renamed << event->object();
            });
        edit.setAccessibleName(u"検索文字"_s);
        QAccessible::installUpdateHandler(previous);
        QVERIFY(renamed.contains(&ScintillaOf(edit)));
        QCOMPARE(QAccessible::queryAccessibleInterface(&ScintillaOf(edit))->text(QAccessible::Name),
                 u"検索文字"_s);
    }

    void caretAndSelectionInUnits_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("backwards"); // the caret at the selection's start
        QTest::newRow("the leading U+FEFF") << 0 << 1 << false;
        QTest::newRow("the surrogate pair") << 2 << 2 << false;
        QTest::newRow("after the pair, backwards") << 4 << 3 << true;
        QTest::newRow("the CR LF") << 5 << 2 << false;
        QTest::newRow("NUL and what follows") << 8 << 4 << false;
        QTest::newRow("caret only, after the NUL") << 9 << 0 << false;
        QTest::newRow("the whole text") << 0 << int(Mixed().size()) << true;
    }
    void caretAndSelectionInUnits() {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(bool, backwards);
        ExactTextEdit edit;
        edit.StoreText(Mixed());
        edit.SetSelection(start, length);
        if (backwards)
            ScintillaOf(edit).SendScintilla(QsciScintillaBase::SCI_SWAPMAINANCHORCARET);
        QAccessibleTextInterface* text = TextOf(edit);
        QVERIFY(text != nullptr);
        QCOMPARE(text->characterCount(), int(Mixed().size()));
        QCOMPARE(text->selectionCount(), length > 0 ? 1 : 0);
        int from = -1;
        int to = -1;
        text->selection(0, &from, &to);
        QCOMPARE(from, length > 0 ? start : 0);
        QCOMPARE(to, length > 0 ? start + length : 0);
        QCOMPARE(text->cursorPosition(), backwards ? start : start + length);
        QCOMPARE(text->text(start, start + length), Mixed().mid(start, length));
    }

    void selectionAndCaretSetThroughTheInterface() {
        ExactTextEdit edit;
        edit.StoreText(Mixed());
        QAccessibleTextInterface* text = TextOf(edit);
        text->setSelection(0, 7, 2); // the ends in either order
        QCOMPARE(edit.SelStart(), 2);
        QCOMPARE(edit.SelLength(), 5);
        text->removeSelection(0);
        QCOMPARE(edit.SelLength(), 0);
        text->addSelection(0, 4);
        QCOMPARE(edit.SelText(), Mixed().left(4));
        text->setCursorPosition(12);
        QCOMPARE(edit.SelStart(), 12);
        QCOMPARE(edit.SelLength(), 0);
        QCOMPARE(text->cursorPosition(), 12);
    }

    // Each character's rectangle leads back to its offset.
    void characterRectanglesAndPoints() {
        ExactTextEdit edit;
        edit.resize(400, 120);
        edit.StoreText(Mixed());
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QAccessibleTextInterface* text = TextOf(edit);
        for (int offset = 0; offset < Mixed().size(); ++offset) {
            if (Mixed().at(offset).isLowSurrogate() || Mixed().at(offset) == u'\n') {
                continue; // inside a pair or a CR LF: no character starts there
            }
            const QRect rect = text->characterRect(offset);
            QVERIFY2(rect.width() > 0 && rect.height() > 0, qPrintable(QString::number(offset)));
            QCOMPARE(text->offsetAtPoint(rect.center()), offset);
        }
    }

    // A line to assistive technology is a row on screen: reading each row of a wrapped paragraph
    // by its offsets gives that row, and the rows before and after it; a sentence and a paragraph
    // are the text's own line, with its line end. A word split by a row's end is one word.
    void linesAreRowsParagraphsAreLines() {
        // Rows break between words, so the paragraph starts with a word longer than a row, which is
        // cut where the row is full.
        const QString longWord = u"wonderful"_s.repeated(12);
        QString paragraph = longWord + u" "_s;
        while (paragraph.size() < 1500)
            paragraph += u"wonderful 日本語の文章です。 "_s;
        const QString text = paragraph + u"\r\nsecond line"_s;
        ExactTextEdit edit;
        edit.resize(569, 201);
        edit.WrapAtWidth();
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.StoreText(text);
        QsciScintilla& view = ScintillaOf(edit);
        // Each row's start and end in the text, read through the caret.
        const auto textPos = [&](long pos) {
            view.SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(pos));
            return edit.SelStart();
        };
        const long lines = view.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
        QVERIFY(lines > 10);
        QList<QPair<int, int>> rows;
        for (long line = 0; line < lines; ++line) {
            const int start = textPos(view.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
            const int end =
                line + 1 < lines
                    ? textPos(view.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1))
                    : int(text.size());
            rows.append({start, end});
        }
        QAccessibleTextInterface* accessible = TextOf(edit);
        int start = -1;
        int end = -1;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const auto [from, to] = rows[r];
            for (const int offset : {from, (from + to) / 2, to - 1}) {
                const QString row = accessible->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
                QVERIFY2(start == from && end == to && row == text.mid(from, to - from),
                         qPrintable(u"row %1 (%2-%3) read at %4 as %5-%6"_s.arg(r)
                                        .arg(from)
                                        .arg(to)
                                        .arg(offset)
                                        .arg(start)
                                        .arg(end)));
            }
            const QString before =
                accessible->textBeforeOffset(from + 1, QAccessible::LineBoundary, &start, &end);
            if (r == 0)
                QVERIFY(before.isEmpty() && start == -1);
            else
                QCOMPARE(before, text.mid(rows[r - 1].first, from - rows[r - 1].first));
            const QString after =
                accessible->textAfterOffset(from + 1, QAccessible::LineBoundary, &start, &end);
            if (r + 1 == rows.size())
                QVERIFY(after.isEmpty() && start == -1);
            else
                QCOMPARE(after, text.mid(to, rows[r + 1].second - to));
        }
        const int lineEnd = int(paragraph.size()) + 2;
        for (const auto type : {QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary}) {
            for (const int offset : {0, rows[1].first, rows[rows.size() - 2].first - 1, lineEnd - 1}) {
                QCOMPARE(accessible->textAtOffset(offset, type, &start, &end), text.left(lineEnd));
                QCOMPARE(start, 0);
                QCOMPARE(end, lineEnd);
            }
            QCOMPARE(accessible->textAtOffset(lineEnd + 3, type, &start, &end), u"second line"_s);
            QCOMPARE(accessible->textAfterOffset(5, type, &start, &end), u"second line"_s);
            QCOMPARE(accessible->textBeforeOffset(lineEnd + 3, type, &start, &end), text.left(lineEnd));
        }
        // The rows' ends that fall inside the long word: the word is whole.
        int split = 0;
        for (qsizetype r = 0; r + 1 < rows.size(); ++r) {
            const int at = rows[r].second;
            if (at >= lineEnd || text[at - 1] < u'a' || text[at - 1] > u'z' || text[at] < u'a' ||
                text[at] > u'z') {
                continue;
            }
            const QString word = accessible->textAtOffset(at - 1, QAccessible::WordBoundary, &start, &end);
            QVERIFY2(start < at - 1 || end > at, qPrintable(word));
            QCOMPARE(word, longWord);
            QCOMPARE(accessible->textAtOffset(at, QAccessible::WordBoundary, &start, &end), word);
            ++split;
        }
        QVERIFY(split > 0);
        QCOMPARE(accessible->textAtOffset(lineEnd + 1, QAccessible::CharBoundary, &start, &end), u"e"_s);
    }

    // The caret and the selection are reported as they move, by code and by the keys. Reports reach
    // assistive technology only while it listens: under X with the accessibility bus running.
    void movesAreReported() {
        ExactTextEdit edit;
        edit.resize(400, 120);
        edit.StoreText(Mixed());
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        if (!QAccessible::isActive()) {
            if (qEnvironmentVariableIsSet("TRINDLE_ACCESSIBILITY_BUS"))
                QFAIL("the accessibility bus runs, but Qt's AT-SPI bridge is not active");
            QSKIP("no assistive technology listens (run_with_accessibility_bus.sh provides one)");
        }
        const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(Record);
        g_reports.clear();
        edit.SetSelection(2, 2);
        QTRY_COMPARE(g_reports.join(u", "), u"selection 2-4, caret 4"_s);
        g_reports.clear();
        QTest::keyClick(&ScintillaOf(edit), Qt::Key_Right); // the selection gone, the caret at its end
        QTRY_COMPARE(g_reports.join(u", "), u"selection 4-4"_s);
        g_reports.clear();
        QTest::keyClick(&ScintillaOf(edit), Qt::Key_Right); // over the "b"
        QTRY_COMPARE(g_reports.join(u", "), u"caret 5"_s);
        g_reports.clear();
        QTest::keyClick(&ScintillaOf(edit), Qt::Key_Left, Qt::ShiftModifier);
        QTRY_COMPARE(g_reports.join(u", "), u"selection 4-5, caret 4"_s);
        QAccessible::installUpdateHandler(previous);
    }
};

QTEST_MAIN(TestExactTextEditAccessible)
#include "test_exact_text_edit_accessible.moc"
