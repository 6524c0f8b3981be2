// The main window's keys as a user presses them in a pane. The panes take Tab as text, so Ctrl+Tab
// and Ctrl+Shift+Tab are the keys that leave them, forwards and backwards in the window's tab order.
// Ctrl+O, Ctrl+F, Ctrl+H and Ctrl+Q reach the File menu's open and the search, replace and quit
// buttons past the pane, and are refused exactly where a click is.
#include "main_window_harness.h"

#include "app/lifecycle.h"
#include "ui/frmReplace.h"
#include "ui/replace_controller.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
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

    void usualKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("dialogOpen"); // 0 none, 3 opened for replacing, 4 for searching
        QTest::addColumn<QString>("outcome");
        const struct {
            const char* name;
            Qt::Key key;
            bool busy;
            int dialogOpen;
            const char* outcome;
        } rows[] = {
            {"Ctrl+O opens a file", Qt::Key_O, false, 0, "file dialog"},
            {"Ctrl+F searches", Qt::Key_F, false, 0, "search"},
            {"Ctrl+H replaces", Qt::Key_H, false, 0, "replace"},
            {"Ctrl+Q quits", Qt::Key_Q, false, 0, "closed"},
            {"Ctrl+O while a command runs", Qt::Key_O, true, 0, "nothing"},
            {"Ctrl+F while a command runs", Qt::Key_F, true, 0, "nothing"},
            {"Ctrl+H while a command runs", Qt::Key_H, true, 0, "nothing"},
            {"Ctrl+Q while a command runs", Qt::Key_Q, true, 0, "closed"},
            // The File menu is disabled while the dialog is open; the buttons refuse in search mode.
            {"Ctrl+O with the replace dialog open", Qt::Key_O, false, 3, "replace"},
            {"Ctrl+F turns the replace dialog to search", Qt::Key_F, false, 3, "search"},
            {"Ctrl+O in search mode", Qt::Key_O, false, 4, "search"},
            {"Ctrl+F in search mode", Qt::Key_F, false, 4, "search"},
            {"Ctrl+H in search mode", Qt::Key_H, false, 4, "search"},
            {"Ctrl+Q in search mode", Qt::Key_Q, false, 4, "closed"},
        };
        for (const auto& row : rows)
            QTest::newRow(row.name) << int(row.key) << row.busy << row.dialogOpen
                                    << QString::fromLatin1(row.outcome);
    }
    void usualKeys() {
        QFETCH(int, key);
        QFETCH(bool, busy);
        QFETCH(int, dialogOpen);
        QFETCH(QString, outcome);
        MainWindowHarness h;
        trindle::app::Lifecycle life(h.state, h.services.Bundle(), *h.window); // Ctrl+Q closes through it
        h.upper->StoreText(u"abcabcabc");
        h.fileDialogs.CancelNext();
        h.window->show();
        if (dialogOpen != 0)
            h.Click(dialogOpen);
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.upper->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(trindle::tests::FocusedControl(), static_cast<QWidget*>(h.upper));
        h.state.Busy = busy;

        QTest::keyClick(&ScintillaOf(*h.upper), Qt::Key(key), Qt::ControlModifier);
        const trindle::ui::frmReplace* dialog = h.window->Replace().Dialog();
        QString seen = QStringLiteral("nothing");
        if (!h.window->isVisible())
            seen = QStringLiteral("closed");
        else if (h.fileDialogs.OpenDialogsShown() != 0)
            seen = QStringLiteral("file dialog");
        else if (dialog && h.state.SearchMode)
            seen = QStringLiteral("search");
        else if (dialog)
            seen = QStringLiteral("replace");
        QCOMPARE(seen, outcome);
        QCOMPARE(h.state.Busy, busy);
        QCOMPARE(h.upper->Text(), QStringLiteral("abcabcabc")); // no key reached the pane as text
        QVERIFY(h.messages.Shown().empty());
    }

    // Alt+N is the File menu's access key and the copy-upper button's: the menu bar's, every time,
    // as on the desktop the program comes from. Qt took turns, and every other press only moved the
    // focus to the button.
    void altNOpensTheFileMenuEveryTime() {
        MainWindowHarness h;
        h.upper->StoreText(u"abc"); // the File menu and copy-upper enabled
        h.window->show();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        for (int press = 1; press <= 3; ++press) {
            h.upper->setFocus(Qt::OtherFocusReason);
            QTRY_COMPARE(trindle::tests::FocusedControl(), static_cast<QWidget*>(h.upper));
            QTest::keyClick(&ScintillaOf(*h.upper), Qt::Key_N, Qt::AltModifier);
            QVERIFY2(h.window->mnuFile()->isVisible(), qPrintable(QStringLiteral("press %1").arg(press)));
            QTest::keyClick(h.window->mnuFile(), Qt::Key_Escape);
            QTest::keyClick(h.window->menuBar(), Qt::Key_Escape); // and out of the menu bar
            QTRY_VERIFY(!h.window->mnuFile()->isVisible());
        }
        QVERIFY(h.window->Command(8)->hasFocus() == false);
        QCOMPARE(h.clipboard.Text(), QString()); // copy-upper never ran
    }

    // An access key runs its command as it is pressed, with no wait for the button's animation; a
    // disabled button takes none.
    void accessKeyRunsItsCommandAtOnce() {
        MainWindowHarness h;
        h.upper->StoreText(u"a b");
        h.window->show();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.upper->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(trindle::tests::FocusedControl(), static_cast<QWidget*>(h.upper));
        QSignalSpy copyLower(h.window->Command(9), &QPushButton::clicked);
        QTest::keyClick(&ScintillaOf(*h.upper), Qt::Key_O, Qt::AltModifier); // copy-lower, disabled
        QCOMPARE(copyLower.count(), 0);
        QSignalSpy removeSpaces(h.window->Command(1), &QPushButton::clicked);
        QTest::keyClick(&ScintillaOf(*h.upper), Qt::Key_A, Qt::AltModifier);
        QCOMPARE(removeSpaces.count(), 1); // no event loop has run since the key
        QCOMPARE(h.lower->Text(), QStringLiteral("ab"));
    }
};

QTEST_MAIN(TestMainWindowFocusKeys)
#include "test_main_window_focus_keys.moc"
