// The search lock of the upper pane: undoes every change in search mode, in one extra pass, and
// reads nothing of the pane outside search mode.
#include "replace_fixture.h"

#include <QTest>

using namespace trindle;
using test::FakeHost;

class TestSearchLock : public QObject {
    Q_OBJECT
private slots:
    void restoresEveryChange_data();
    void restoresEveryChange();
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
    QCOMPARE(h.upper.stores, 2); // the edit and one restore: the restore's own pass writes nothing
    QVERIFY(h.state.SearchMode);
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
