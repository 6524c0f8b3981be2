// The dialog's two boxes take Tab as text, so Ctrl+Tab and Ctrl+Shift+Tab are the keys that leave
// them, forwards and backwards in the dialog's tab order.
#include "replace_fixture.h"

#include <QApplication>
#include <QTest>

using namespace trindle;
using test::FakeHost;

// Opens a new replace dialog for each row, focuses one of its two boxes, types a plain Tab and
// then the modified Tab, and checks which control ends up with the focus. The data function
// supplies the box, key, modifiers and expected target. The plain Tab has to come first: it proves
// that the box keeps the character, and it gives the find box the text that enables Command1.
class TestReplaceFocusKeys : public QObject {
    Q_OBJECT
private slots:
    void ctrlTabLeavesEachBox_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("next");
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("find box, Ctrl+Tab") << "Text1" << int(Qt::Key_Tab) << ctrl << "Command1";
        // Qt reports Tab with Shift held as Key_Backtab. Going back from Text1, the first in the
        // order, wraps round to Check1, the last.
        QTest::newRow("find box, Ctrl+Shift+Tab") << "Text1" << int(Qt::Key_Backtab) << ctrlShift << "Check1";
        QTest::newRow("replacement box, Ctrl+Tab") << "Text2" << int(Qt::Key_Tab) << ctrl << "Check1";
        QTest::newRow("replacement box, Ctrl+Shift+Tab")
            << "Text2" << int(Qt::Key_Backtab) << ctrlShift << "Command3";
    }
    void ctrlTabLeavesEachBox() {
        QFETCH(QString, box);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, next);
        FakeHost h;
        h.upper.StoreText(u"abc");
        h.ReplaceCommand();
        QWidget* dialog = h.dialog();
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto* edit = h.control<platform::ExactTextEdit>(box.toLatin1().constData());
        edit->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(test::FocusedControl(), static_cast<QWidget*>(edit));

        // Tab stays a character of the box.
        QTest::keyClick(&ScintillaOf(*edit), Qt::Key_Tab);
        QCOMPARE(edit->Text(), QStringLiteral("\t"));
        QCOMPARE(test::FocusedControl(), static_cast<QWidget*>(edit));

        QTest::keyClick(&ScintillaOf(*edit), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(test::FocusedControl()->objectName(), next);
        // Still the single tab typed before, so the modified key moved the focus without also
        // being inserted.
        QCOMPARE(edit->Text(), QStringLiteral("\t"));
    }
};

QTEST_MAIN(TestReplaceFocusKeys)
#include "test_replace_focus_keys.moc"
