// The search lock of the upper pane: undoes every change in search mode, in one extra pass, and
// reads nothing of the pane outside search mode.
#include "replace_fixture.h"
#include "tests/key_events.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>

using namespace trindle;
using test::FakeHost;
using trindle::testing::SendKey;
using namespace Qt::Literals::StringLiterals;

class TestSearchLock : public QObject {
    Q_OBJECT
private slots:
    void restoresEveryChange_data();
    void restoresEveryChange();
    void undoesEditsWithoutStoring_data();
    void undoesEditsWithoutStoring();
    void typingGoingOnFromBeforeTheSearch();
    void storeBeyondTheUndoLimit();
    void unchangedTextIsNotWrittenAgain();
    void readsNothingOutsideSearchMode();
    void editingWorksAgainAfterClosing();
    void replaceModeDoesNotLock();
};

void TestSearchLock::restoresEveryChange_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("typed at the end") << "a\r\nbcX";
    QTest::newRow("same length, other content") << "a\r\nbd";
    QTest::newRow("CR LF turned into LF CR") << "a\n\rbc";
    QTest::newRow("emptied") << "";
    QTest::newRow("another text, as from a file") << "something else entirely";
}

void TestSearchLock::restoresEveryChange() {
    QFETCH(QString, edit);
    FakeHost h;
    const QString locked = QStringLiteral("a\r\nbc");
    h.upper.StoreText(locked);
    h.SearchCommand();
    h.upper.stores = 0;

    h.upper.StoreText(edit);

    QCOMPARE(h.upper.Text(), locked);
    // The edit alone: the lock takes it back by undoing it, and its own pass writes nothing.
    QCOMPARE(h.upper.stores, 1);
    QVERIFY(h.state.SearchMode);
}

namespace {

enum class Edit { Type, Enter, Backspace, Delete, Paste, Cut, Commit };

// Every unit a pane can hold that an edit may split or join: CR LF pairs, lone CR and LF, a NUL, a
// surrogate pair, Japanese.
const QString kLocked = QString::fromUtf16(u"\r\nab\rc\n\0d\U0001F600e\r\n日本\u3000語\r\n", 20);

} // namespace

// Edits as the user makes them, each repeated in one search: the text comes back unit for unit, and
// the lock never stores the whole text (a key press in 50 MB would cost a store of 50 MB).
void TestSearchLock::undoesEditsWithoutStoring_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    const int end = int(kLocked.size());
    QTest::newRow("typed in the middle") << int(Edit::Type) << 4 << 0;
    QTest::newRow("typed at the start") << int(Edit::Type) << 0 << 0;
    QTest::newRow("typed at the end") << int(Edit::Type) << end << 0;
    QTest::newRow("typed between CR and LF") << int(Edit::Type) << 1 << 0;
    QTest::newRow("typed over a selection") << int(Edit::Type) << 3 << 5;
    QTest::newRow("Enter between CR and LF") << int(Edit::Enter) << 1 << 0;
    QTest::newRow("Enter at the end") << int(Edit::Enter) << end << 0;
    QTest::newRow("backspace at the end") << int(Edit::Backspace) << end << 0;
    QTest::newRow("backspace after a CR LF") << int(Edit::Backspace) << 2 << 0;
    QTest::newRow("backspace after a surrogate pair") << int(Edit::Backspace) << 11 << 0;
    QTest::newRow("delete at the start") << int(Edit::Delete) << 0 << 0;
    QTest::newRow("delete of a selection") << int(Edit::Delete) << 2 << 7;
    QTest::newRow("paste at the caret") << int(Edit::Paste) << 6 << 0;
    QTest::newRow("paste over everything") << int(Edit::Paste) << 0 << end;
    QTest::newRow("cut of a selection") << int(Edit::Cut) << 1 << 3;
    QTest::newRow("cut of everything") << int(Edit::Cut) << 0 << end;
    QTest::newRow("input method commit") << int(Edit::Commit) << 9 << 0;
}

void TestSearchLock::undoesEditsWithoutStoring() {
    QFETCH(int, edit);
    QFETCH(int, start);
    QFETCH(int, length);
    FakeHost h;
    h.upper.StoreText(kLocked);
    h.SearchCommand();
    h.upper.stores = 0;
    for (int round = 0; round < 3; ++round) {
        h.upper.SetSelection(start, length);
        auto* clip = new QMimeData;
        clip->setText(QString::fromUtf16(u"P\r\n\rQ\U0001F600"));
        QGuiApplication::clipboard()->setMimeData(clip);
        switch (Edit(edit)) {
        case Edit::Type:
            SendKey(&ScintillaOf(h.upper), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            break;
        case Edit::Enter:
            SendKey(&ScintillaOf(h.upper), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            break;
        case Edit::Backspace:
            SendKey(&ScintillaOf(h.upper), Qt::Key_Backspace);
            break;
        case Edit::Delete:
            SendKey(&ScintillaOf(h.upper), Qt::Key_Delete);
            break;
        case Edit::Paste:
            SendKey(&ScintillaOf(h.upper), Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
            break;
        case Edit::Cut:
            SendKey(&ScintillaOf(h.upper), Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"));
            break;
        case Edit::Commit: {
            QInputMethodEvent commit;
            commit.setCommitString(QString::fromUtf16(u"漢字\U0001F600"));
            QCoreApplication::sendEvent(&ScintillaOf(h.upper), &commit);
            break;
        }
        }
        QVERIFY2(h.upper.Text() == kLocked, qPrintable(QString::number(round)));
        QVERIFY2(h.upper.stores == 0, qPrintable(QString::number(round)));
    }
    // The search ends: the pane edits again, and Ctrl+Z takes that edit back as usual.
    h.click("Command3");
    h.upper.SetSelection(0, 0);
    SendKey(&ScintillaOf(h.upper), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCOMPARE(h.upper.Text(), u"x"_s + kLocked);
    SendKey(&ScintillaOf(h.upper), Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    QCOMPARE(h.upper.Text(), kLocked);
}

// Typing joins the typing before it in one undo step: undoing the first key of the search would take
// the earlier letters too. The lock finds that out and stores the locked text.
void TestSearchLock::typingGoingOnFromBeforeTheSearch() {
    FakeHost h;
    h.upper.StoreText(u"abc");
    h.upper.SetSelection(3, 0);
    SendKey(&ScintillaOf(h.upper), Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
    SendKey(&ScintillaOf(h.upper), Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
    h.SearchCommand();
    SendKey(&ScintillaOf(h.upper), Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
    QCOMPARE(h.upper.Text(), u"abcde"_qs);
    SendKey(&ScintillaOf(h.upper), Qt::Key_G, Qt::NoModifier, QStringLiteral("g"));
    QCOMPARE(h.upper.Text(), u"abcde"_qs);
}

// A store beyond the undo limit (a large file opened) keeps no undo step: the lock stores.
void TestSearchLock::storeBeyondTheUndoLimit() {
    FakeHost h;
    h.upper.StoreText(kLocked);
    h.SearchCommand();
    SendKey(&ScintillaOf(h.upper), Qt::Key_X, Qt::NoModifier,
            QStringLiteral("x")); // marks the search's start
    QString large = QString(79, QLatin1Char('a')) + u"\n"_s;
    large = large.repeated(platform::kUndoLimitUnits / large.size() + 1);
    h.upper.stores = 0;
    h.upper.StoreText(large);
    QCOMPARE(h.upper.Text(), kLocked);
    QCOMPARE(h.upper.stores, 2);
    SendKey(&ScintillaOf(h.upper), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCOMPARE(h.upper.Text(), kLocked);
    QCOMPARE(h.upper.stores, 2);
}

void TestSearchLock::unchangedTextIsNotWrittenAgain() {
    FakeHost h;
    h.upper.StoreText(u"abc");
    h.SearchCommand();
    h.upper.stores = 0;
    h.upper.StoreText(u"abc");
    QCOMPARE(h.upper.stores, 1);
}

// Ordinary edits of a large text must not pay for a copy or a comparison of the whole text.
void TestSearchLock::readsNothingOutsideSearchMode() {
    app::AppState state;
    state.LockedText = QStringLiteral("stale");
    test::FaultyPane pane;
    ui::SearchLock lock(state, pane);
    pane.StoreText(u"abc");
    pane.reads = 0;
    pane.failReads = true; // any read would throw
    lock.Apply();
    QCOMPARE(pane.reads, 0);
    pane.failReads = false;
    QCOMPARE(pane.Text(), u"abc"_qs);
}

void TestSearchLock::editingWorksAgainAfterClosing() {
    FakeHost h;
    h.upper.StoreText(u"abc");
    h.SearchCommand();
    h.upper.StoreText(u"abcd");
    QCOMPARE(h.upper.Text(), u"abc"_qs);
    h.click("Command3");
    h.upper.StoreText(u"abcd");
    QCOMPARE(h.upper.Text(), u"abcd"_qs);
}

void TestSearchLock::replaceModeDoesNotLock() {
    FakeHost h;
    h.upper.StoreText(u"abc");
    h.ReplaceCommand();
    h.upper.StoreText(u"xyz");
    QCOMPARE(h.upper.Text(), u"xyz"_qs);
}

QTEST_MAIN(TestSearchLock)
#include "test_search_lock.moc"
