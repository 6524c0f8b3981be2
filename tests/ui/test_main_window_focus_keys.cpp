// The panes take Tab as text, so Ctrl+Tab and Ctrl+Shift+Tab are the keys that leave them, forwards
// and backwards in the window's tab order.
#include "main_window_harness.h"

#include <QApplication>
#include <QTest>

using trindle::tests::MainWindowHarness;

class TestMainWindowFocusKeys : public QObject {
    Q_OBJECT
private slots:
    void ctrlTabLeavesEachPane_data() {
        QTest::addColumn<bool>("upper");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("next");
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("upper pane, Ctrl+Tab") << true << int(Qt::Key_Tab) << ctrl << "Text2";
        QTest::newRow("lower pane, Ctrl+Tab") << false << int(Qt::Key_Tab) << ctrl << "Command1";
        QTest::newRow("lower pane, Ctrl+Shift+Tab") << false << int(Qt::Key_Backtab) << ctrlShift << "Text1";
    }
    void ctrlTabLeavesEachPane() {
        QFETCH(bool, upper);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, next);
        MainWindowHarness h;
        h.upper->StoreText(u"x"); // the text commands enabled, so that they take the focus
        h.window->show();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        trindle::platform::ExactTextEdit* pane = upper ? h.upper : h.lower;
        pane->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(trindle::tests::FocusedControl(), static_cast<QWidget*>(pane));

        QTest::keyClick(&ScintillaOf(*pane), Qt::Key_Tab); // a tab character, the focus stays
        QCOMPARE(trindle::tests::FocusedControl(), static_cast<QWidget*>(pane));
        QTest::keyClick(&ScintillaOf(*pane), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(trindle::tests::FocusedControl()->objectName(), next);
        QCOMPARE(pane->Text().count(u'\t'), 1);
    }
};

QTEST_MAIN(TestMainWindowFocusKeys)
#include "test_main_window_focus_keys.moc"
