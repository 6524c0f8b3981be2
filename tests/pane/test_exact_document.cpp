// The exact text widget's document over a bare Scintilla editor that is never shown: the mapping
// between text positions and document bytes around display breaks, the text read back exactly, the
// store's undo step and the revert mark, and display lines cut again after a change.
#include "encoding/valid_utf8.h"
#include "pane/exact_document.h"
#include "pane/row_planner.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QTest>

using trindle::platform::DisplayBreaks;
using trindle::platform::ExactDocument;
using trindle::platform::kUndoLimitUnits;
using trindle::platform::RowPlanner;
using trindle::platform::ValidUtf8;

namespace {

// An editor and its document, set up as the widget sets them up.
struct Editor {
    QsciScintillaBase editor;
    ExactDocument document{editor};

    Editor() {
        document.Create();
        Sci(QsciScintillaBase::SCI_SETCODEPAGE, QsciScintillaBase::SC_CP_UTF8);
        document.Attach();
    }

    long Sci(unsigned int msg, long w = 0, long l = 0) {
        return editor.SendScintilla(msg, static_cast<unsigned long>(w), l);
    }

    long LongestDisplayLine() {
        long longest = 0;
        const long lines = Sci(QsciScintillaBase::SCI_GETLINECOUNT);
        for (long line = 0; line < lines; ++line)
            longest = std::max(longest, Sci(QsciScintillaBase::SCI_GETLINEENDPOSITION, line) -
                                            Sci(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
        return longest;
    }
};

// One line of `units` units mixing one, two, three and four UTF-8 bytes a character, then CR LF
// and a short line.
QString LongLine(int units) {
    const QString cycle = QStringLiteral("ab\u00E9\u3042") + QString::fromUcs4(U"\U0001F600");
    QString text;
    while (text.size() < units)
        text += cycle;
    return text + QStringLiteral("\r\nend");
}

} // namespace

class TestExactDocument : public QObject {
    Q_OBJECT
private slots:
    // Every text position maps to a document position and back, across the breaks of a long line; a
    // text position where a break sits maps to the document position before it, and the bytes read
    // back between any two positions are the text's.
    void positionsAroundBreaks() {
        Editor e;
        const QString text = LongLine(5000);
        e.document.Store(text);
        const DisplayBreaks& breaks = e.document.Breaks();
        QVERIFY(breaks.Count() >= 2);
        QCOMPARE(e.document.Text(), text);
        QCOMPARE(e.document.TextLength(), text.size());
        QCOMPARE(e.document.LineCount(), 2);
        QCOMPARE(e.document.CountChars(), text.size() - 2);
        for (const std::int64_t at : breaks.Positions()) {
            const std::int64_t units = e.document.UnitsAt(at);
            QCOMPARE(e.document.UnitsAt(at + 1), units);
            QCOMPARE(e.document.DocPosOfUnits(units), at);
            QVERIFY(e.document.TextBytes(at, at + 1).isEmpty());
            const std::int64_t from = e.document.DocPosOfUnits(units - 7);
            const std::int64_t to = e.document.DocPosOfUnits(units + 7, true);
            QCOMPARE(QString::fromUtf8(e.document.TextBytes(from, to)),
                     text.mid(e.document.UnitsAt(from), e.document.UnitsAt(to) - e.document.UnitsAt(from)));
        }
        for (qsizetype units = 0; units <= text.size(); ++units) {
            const std::int64_t pos = e.document.DocPosOfUnits(units);
            const bool inPair = units > 0 && units < text.size() && text[units].isLowSurrogate();
            QCOMPARE(e.document.UnitsAt(pos), inPair ? units - 1 : units);
        }
        QCOMPARE(e.document.DocPosOfUnits(text.size() + 5), e.Sci(QsciScintillaBase::SCI_GETLENGTH));
    }

    // A store in rows of 10 px (ASCII 1 px, any other character 2, tab stops every 4 px) puts its
    // display breaks where the planner puts them in each line alone: lines at the row, and just over
    // it by a glyph, a wide glyph or a tab stop, among each other; stored from UTF-16 and as UTF-8.
    void storedRowsAsEachLineAlone() {
        const auto widths = [](char32_t c) { return c < 0x80 ? 1.0 : 2.0; };
        const char* const lines[] = {"abcdefghij", "abcdefghijk", "abc\tde",     "abc\tdef",
                                     "abcdefg\tx", "日日日日日",  "日日日日日a", "ab"};
        RowPlanner alone(widths, 4.0);
        QString text;
        std::vector<std::int64_t> expected;
        std::int64_t bytes = 0;
        for (int round = 0; round < 3; ++round) {
            for (const char* line : lines) {
                const QByteArray utf8(line);
                for (const std::int64_t row : alone.RowStarts(utf8.constData(), utf8.size(), 10.0)) {
                    // A break moves the document's bytes after it on by one.
                    expected.push_back(bytes + row + std::int64_t(expected.size()));
                }
                text += QString::fromUtf8(utf8) + u"\r\n";
                bytes += utf8.size() + 2;
            }
        }
        QVERIFY(expected.size() >= 9);
        for (const bool asUtf8 : {false, true}) {
            Editor e;
            RowPlanner planner(widths, 4.0);
            e.document.WrapRows(&planner, 10.0);
            if (asUtf8)
                e.document.Store(*ValidUtf8::Of(text));
            else
                e.document.Store(text);
            QCOMPARE(e.document.Breaks().Positions(), expected);
            QCOMPARE(e.document.Text(), text);
            QCOMPARE(e.document.LineCount(), 3 * 8 + 1);
        }
    }

    // A zoom of a paragraph too long to plan at once, viewed at its end, plans the rows on screen
    // first and leaves those before them for later, which then plans them as the planner does alone.
    void zoomPlansTheRowsOnScreenFirst() {
        const auto widths = [](char32_t) { return 1.0; };
        QByteArray utf8;
        while (utf8.size() < (400 << 10))
            utf8 += "abc ";
        Editor e;
        RowPlanner planner(widths, 4.0);
        e.document.WrapRows(&planner, 10.0);
        e.document.Store(QString::fromLatin1(utf8));
        const std::int64_t firstBreak = e.document.Breaks().Positions().front();
        e.Sci(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, e.Sci(QsciScintillaBase::SCI_GETLINECOUNT));
        QVERIFY(e.Sci(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE) > 0);
        std::vector<std::int64_t> expected;
        for (const std::int64_t row : planner.RowStarts(utf8.constData(), utf8.size(), 20.0))
            expected.push_back(row + std::int64_t(expected.size()));
        e.document.WrapRows(&planner, 20.0);
        e.document.ReplanEveryRow();
        QVERIFY(e.document.RowsPending());
        QCOMPARE(e.document.Breaks().Positions().front(), firstBreak);
        // The rows at the end are 20 bytes and a break.
        const std::vector<std::int64_t>& zoomed = e.document.Breaks().Positions();
        QCOMPARE(zoomed.back() - zoomed[zoomed.size() - 2], 21);
        e.document.ReplanSome(std::chrono::steady_clock::time_point::max());
        QVERIFY(!e.document.RowsPending());
        QCOMPARE(e.document.Breaks().Positions(), expected);
        QCOMPARE(e.document.Text(), QString::fromLatin1(utf8));
    }

    // A store is one undo step that a read-only document takes too; a mark taken before edits is
    // reached again by undoing them, breaks and all.
    void storeAndRevertMark() {
        Editor e;
        e.document.Store(u"first");
        e.Sci(QsciScintillaBase::SCI_SETREADONLY, 1);
        const QString second = LongLine(3000);
        e.document.Store(second);
        QCOMPARE(e.Sci(QsciScintillaBase::SCI_GETREADONLY), 1);
        QCOMPARE(e.document.Text(), second);
        QCOMPARE(e.Sci(QsciScintillaBase::SCI_GETCURRENTPOS), 0);
        e.Sci(QsciScintillaBase::SCI_SETREADONLY, 0);

        e.document.MarkRevertPoint();
        QVERIFY(e.document.HasRevertMark());
        const std::uint64_t before = e.document.Changes();
        e.document.ReplaceText(0, 0, QString(3000, u'x'));
        e.document.ReplaceText(10, 20, u"\r\n");
        e.document.KeepDisplayLinesShort();
        QVERIFY(e.document.Text() != second);
        QVERIFY(e.document.CanUndo());
        QVERIFY(e.document.UndoToMark());
        QCOMPARE(e.document.Text(), second);
        QVERIFY(e.document.Changes() > before);
        QVERIFY(!e.document.CanUndo());
        QVERIFY(e.LongestDisplayLine() <= DisplayBreaks::kLongestLine);
    }

    // Bytes put in without their breaks make a long display line, which is cut again (the text
    // unchanged) in one undo step; a change Scintilla makes itself is counted once.
    void displayLinesCutAgain() {
        Editor e;
        e.document.Store(u"abc\r\ndef");
        e.document.ReplaceBytes(5, 5, QByteArray(5000, 'q'));
        QVERIFY(e.LongestDisplayLine() > DisplayBreaks::kLongestLine);
        const QString text = e.document.Text();
        e.document.KeepDisplayLinesShort();
        QVERIFY(e.LongestDisplayLine() <= DisplayBreaks::kLongestLine);
        QVERIFY(!e.document.Breaks().Empty());
        QCOMPARE(e.document.Text(), text);
        QCOMPARE(e.document.LineCount(), 2);

        const std::uint64_t before = e.document.Changes();
        e.Sci(QsciScintillaBase::SCI_INSERTTEXT, 0, reinterpret_cast<long>("z"));
        e.document.CountEditorChanges();
        e.document.CountEditorChanges();
        QCOMPARE(e.document.Changes(), before + 1);
        QCOMPARE(e.document.Text(), QStringLiteral("z") + text);
    }

    // A large store goes in in steps, the last first: the text reads back in order, undo brings the
    // old text back where the store keeps its step, and Scintilla's gap is left a few megabytes
    // into the text, where the caret's first key and a read of the whole text move little.
    void largeStoreInSteps_data() {
        QTest::addColumn<QString>("piece");
        // 3 bytes a unit: under the undo limit in units, so the store keeps its step.
        QTest::newRow("kept for undo") << QStringLiteral("あいうえお\r\n");
        QTest::newRow("spent, no undo") << QStringLiteral("abcdefg\r\n");
    }
    void largeStoreInSteps() {
        QFETCH(QString, piece);
        Editor e;
        e.document.Store(u"old");
        // Each line numbered, so that steps out of order would show.
        QByteArray bytes;
        for (int line = 0; bytes.size() < (40 << 20); ++line)
            bytes += QByteArray::number(line) + piece.toUtf8();
        const QByteArray expected = bytes;
        auto utf8 = trindle::platform::ValidUtf8::Check(std::move(bytes));
        QVERIFY(utf8);
        const bool keepsUndo = utf8->Units() <= kUndoLimitUnits;
        e.document.Store(std::move(*utf8));
        QVERIFY(e.Sci(QsciScintillaBase::SCI_GETGAPPOSITION) <= (8 << 20));
        QCOMPARE(e.document.TextBytes(0, e.Sci(QsciScintillaBase::SCI_GETLENGTH)), expected);
        QVERIFY(e.Sci(QsciScintillaBase::SCI_GETGAPPOSITION) <= (8 << 20));
        QCOMPARE(e.document.CanUndo(), keepsUndo);
        if (keepsUndo) {
            e.Sci(QsciScintillaBase::SCI_UNDO);
            QCOMPARE(e.document.Text(), QStringLiteral("old"));
        }
    }

    // A store past the most bytes a document holds, its display breaks counted, is refused before
    // anything changes, in either form of the text; one that reaches the bound exactly goes in.
    void storePastTheBoundRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("a long line, with its breaks") << QString(5003, u'a');
        QTest::newRow("3 bytes a unit") << QString(2000, u'\u3042') + QStringLiteral("\r\n");
        QTest::newRow("short lines") << QStringLiteral("abc\r\n").repeated(100);
        // Past 4 M units a text is measured from its units before it is converted.
        QTest::newRow("large, measured in pieces") << QStringLiteral("abcdefg\r\n").repeated(500'000);
    }
    void storePastTheBoundRefused() {
        QFETCH(QString, text);
        const auto documentBytes = [&] {
            Editor e;
            e.document.Store(text);
            return e.Sci(QsciScintillaBase::SCI_GETLENGTH);
        }();
        for (const bool asUtf8 : {false, true}) {
            for (const std::int64_t bound : {documentBytes - 1, documentBytes}) {
                QsciScintillaBase editor;
                ExactDocument document(editor, bound);
                document.Create();
                editor.SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, QsciScintillaBase::SC_CP_UTF8);
                document.Attach();
                document.Store(u"old");
                const std::uint64_t changes = document.Changes();
                const auto store = [&] {
                    if (asUtf8)
                        document.Store(*trindle::platform::ValidUtf8::Of(text));
                    else
                        document.Store(text);
                };
                if (bound == documentBytes) {
                    store();
                    QCOMPARE(document.Text(), text);
                } else {
                    QVERIFY_THROWS_EXCEPTION(ExactDocument::TooLong, store());
                    QCOMPARE(document.Text(), QStringLiteral("old"));
                    QCOMPARE(document.Changes(), changes);
                    QVERIFY(document.CanUndo());
                }
            }
        }
    }

    // An edit that would take the document past the bound does nothing; one that reaches it goes in.
    void editPastTheBoundRefused() {
        QsciScintillaBase editor;
        ExactDocument document(editor, 6);
        document.Create();
        editor.SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, QsciScintillaBase::SC_CP_UTF8);
        document.Attach();
        document.Store(u"abc");
        QVERIFY(!document.ReplaceText(3, 3, u"\u3042a"));
        QCOMPARE(document.Text(), QStringLiteral("abc"));
        QVERIFY(document.ReplaceText(1, 3, u"\u3042xy"));
        QCOMPARE(document.Text(), QStringLiteral("a\u3042xy"));
    }
};

QTEST_MAIN(TestExactDocument)
#include "test_exact_document.moc"
